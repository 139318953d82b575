#include "setup/form/TForm1.h"

#include "setup/texts/Texts.h"

namespace qf {

namespace {
// Every button stands at one of two places.
constexpr int kButtonLeft = 231, kButtonTop = 80;
}  // namespace

TForm1::TForm1(FormHost& host, Platform& platform)
    : TForm(host, platform.ui, kClientWidth, kClientHeight),
      CoolForm1(*this, "CoolForm1", {0, 0, kClientWidth, kClientHeight}),
      imgInstalar1(*this, "imgInstalar1", PictureId::Instalar, {kButtonLeft, kButtonTop, 126, 30}, true,
                   true),
      imgDesinstalar1(*this, "imgDesinstalar1", PictureId::Desinstalar, {216, 48, 148, 32}, false, true),
      imgSalir1(*this, "imgSalir1", PictureId::Salir, {304, 120, 50, 33}, true, true),
      ProgressBar1(*this, "ProgressBar1", {295, 244, 235, 13}, false),
      imgInstalar2(*this, "imgInstalar2", PictureId::InstalarGris, {87, 80, 126, 30}, false, false),
      imgSalir2(*this, "imgSalir2", PictureId::SalirGris, {184, 120, 50, 33}, false, false),
      info(*this, "info", FontKind::LabelInfo, {296, 256, 116, 13}, texts::kStartLabel, false),
      Label1(*this, "Label1", FontKind::LabelStage, {296, 232, 144, 13}, texts::kStartLabel, false),
      imgDesinstalar2(*this, "imgDesinstalar2", PictureId::DesinstalarGris, {224, 56, 148, 32}, false, true),
      ZipMaster1(platform.files, platform.ui),
      platform_(platform) {
  imgInstalar1.OnClick = [this] { imgInstalar1Click(imgInstalar1); };
  imgInstalar2.OnClick = [this] { imgInstalar1Click(imgInstalar2); };
  imgDesinstalar1.OnClick = [this] { imgDesinstalar1Click(imgDesinstalar1); };
  imgSalir1.OnClick = [this] { imgSalir1Click(imgSalir1); };
  imgSalir2.OnClick = [this] { imgSalir1Click(imgSalir2); };
  // The stage line stands on the gauge: at every scale its text ends right above the gauge's top.
  Label1.layout = TextLayout::Bottom;
  cancelControl = &imgSalir1;  // Esc is Exit, while Exit is live
  imgInstalar1.accessibleName = imgInstalar2.accessibleName = texts::kInstallButtonName;
  imgDesinstalar1.accessibleName = imgDesinstalar2.accessibleName = texts::kUninstallButtonName;
  imgSalir1.accessibleName = imgSalir2.accessibleName = texts::kExitButtonName;
  ProgressBar1.accessibleName = texts::kGaugeName;
  accessiblePressAction = texts::kPressAction;
  ZipMaster1.OnProgress = [this](TZipMaster& sender, ProgressType type, const std::string& filename,
                                 std::int64_t fileSize) {
    ZipMaster1Progress(sender, type, filename, fileSize);
  };
  ZipMaster1.OnMessage = [this](TZipMaster& sender, std::int32_t errCode, const std::string& message) {
    ZipMaster1Message(sender, errCode, message);
  };
}

void TForm1::imgSalir1Click(TControl&) { Close(); }

// --- Looks -------------------------------------------------------------------------------

void TForm1::ShowInstalledLook() {
  imgDesinstalar1.TakePlaceOf(imgInstalar1);
  imgDesinstalar1.SetVisible(true);
  imgInstalar1.SetVisible(false);
}

void TForm1::ShowNotInstalledLook() {
  imgDesinstalar1.SetVisible(false);
  imgInstalar1.SetVisible(true);
}

void TForm1::EnterInstallBusyLook() {
  imgInstalar2.TakePlaceOf(imgInstalar1);
  imgInstalar2.SetVisible(true);
  imgInstalar1.SetVisible(false);
  imgSalir2.TakePlaceOf(imgSalir1);
  imgSalir2.SetVisible(true);
  imgSalir1.SetVisible(false);
  RepaintAll();
}

void TForm1::RevealGauge() {
  // The gauge opens around row 250, its lower edge leading.
  ProgressBar1.SetHeight(0);
  ProgressBar1.SetVisible(true);
  for (int h = 2; h <= 18; ++h) {
    ProgressBar1.SetHeight(h);
    ProgressBar1.SetTop(250 - h / 2);
    ProgressBar1.Repaint();
    platform_.ui.Sleep(50);
  }
}

void TForm1::ShowInfoLabel() {
  info.SetTop(ProgressBar1.Top() + ProgressBar1.Height() - 1);
  info.SetVisible(true);
  info.Repaint();
}

void TForm1::SetTextAndRepaint(TLabel& label, const std::string& text) {
  // Repaint the old extent too, so that a shorter text leaves nothing of a longer one.
  const Rect before = label.BoundsRect();
  label.SetCaption(text);
  Host().RepaintNow(Union(before, label.BoundsRect()));
}

void TForm1::SetInfoText(const std::string& text) { SetTextAndRepaint(info, text); }

void TForm1::ShowStageLabel(const std::string& text) {
  Label1.SetCaption(text);
  Label1.SetVisible(true);
  Label1.SetTop(ProgressBar1.Top() - Label1.Height());
}

void TForm1::SetStageText(const std::string& text) { SetTextAndRepaint(Label1, text); }

void TForm1::LeaveInstallBusyLook() {
  ProgressBar1.SetVisible(false);
  Label1.SetVisible(false);
  info.SetVisible(false);
  ShowInstalledLook();
  imgInstalar2.SetVisible(false);
  imgSalir1.SetVisible(true);
  imgSalir2.SetVisible(false);
}

void TForm1::LeaveInstallBusyLookUnfinished() {
  ProgressBar1.SetVisible(false);
  Label1.SetVisible(false);
  info.SetVisible(false);
  imgInstalar1.SetVisible(true);
  imgInstalar2.SetVisible(false);
  imgSalir1.SetVisible(true);
  imgSalir2.SetVisible(false);
}

void TForm1::EnterUninstallBusyLook() {
  imgDesinstalar2.TakePlaceOf(imgInstalar1);
  imgDesinstalar2.SetVisible(true);
  imgDesinstalar1.SetVisible(false);
  imgSalir2.TakePlaceOf(imgSalir1);
  imgSalir2.SetVisible(true);
  imgSalir1.SetVisible(false);
  RepaintAll();
}

void TForm1::LeaveUninstallBusyLookUnfinished() {
  imgDesinstalar1.SetVisible(true);
  imgDesinstalar2.SetVisible(false);
  imgSalir1.SetVisible(true);
  imgSalir2.SetVisible(false);
}

}  // namespace qf
