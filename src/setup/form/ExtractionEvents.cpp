#include "setup/form/ProgressPosition.h"
#include "setup/form/TForm1.h"
#include "setup/texts/Texts.h"

namespace qf {

void TForm1::ZipMaster1Progress(TZipMaster&, ProgressType type, const std::string& filename,
                                std::int64_t fileSize) {
  switch (type) {
    case ProgressType::ProgrFileStart:
      ++FilesDone;
      info.SetCaption(filename);
      break;
    case ProgressType::ProgrBytesDone:
      DoneBytes += fileSize;
      ProgressBar1.SetProgress(TotalBytes == 0 ? 10001 : ProgressPosition(DoneBytes, TotalBytes));
      ShowGaugeOnTaskbar();
      break;
    case ProgressType::ProgrBatchEnd:
      info.SetCaption("");
      ProgressBar1.SetProgress(1);
      platform_.taskbar.Clear();
      break;
    case ProgressType::ProgrCount:
      break;
    case ProgressType::ProgrTotalBytes:
      ProgressBar1.SetMaxValue(10001);
      ProgressBar1.SetProgress(1);
      TotalBytes = fileSize;
      DoneBytes = 0;
      FilesDone = 0;
      ShowGaugeOnTaskbar();
      break;
  }
  platform_.ui.ProcessMessagesWhileBusy();
}

void TForm1::ShowGaugeOnTaskbar() {
  // The button follows the gauge on the gauge's own scale.
  const std::int64_t min = ProgressBar1.MinValue();
  platform_.taskbar.SetProgress(static_cast<std::uint64_t>(ProgressBar1.Progress() - min),
                                static_cast<std::uint64_t>(ProgressBar1.MaxValue() - min));
}

void TForm1::ZipMaster1Message(TZipMaster& sender, std::int32_t errCode, const std::string& message) {
  platform_.ui.ProcessMessages();
  // An archive that is not the distribution's is told as such once, after the extraction, not by
  // what is wrong in its entries.
  if (errCode > 0 && !sender.Unattended && !ArchiveRefused())
    platform_.ui.ShowMessage(texts::kErrorMsgPrefix + message);
}

}  // namespace qf
