#include "setup/ProgressPosition.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"

namespace qf {

void TForm1::ZipMaster1Progress(TZipMaster&, ProgressType type, const std::string& filename,
                                std::int64_t fileSize) {
  switch (type) {
    case ProgressType::ProgrFileStart:
      info.SetCaption(filename);
      break;
    case ProgressType::ProgrBytesDone:
      DoneBytes += fileSize;
      ProgressBar1.SetProgress(TotalBytes == 0 ? 10001 : ProgressPosition(DoneBytes, TotalBytes));
      break;
    case ProgressType::ProgrBatchEnd:
      info.SetCaption("");
      ProgressBar1.SetProgress(1);
      break;
    case ProgressType::ProgrCount:
      break;
    case ProgressType::ProgrTotalBytes:
      ProgressBar1.SetMaxValue(10001);
      ProgressBar1.SetProgress(1);
      TotalBytes = fileSize;
      DoneBytes = 0;
      break;
  }
  platform_.ui.ProcessMessagesWhileBusy();
}

void TForm1::ZipMaster1Message(TZipMaster& sender, std::int32_t errCode, const std::string& message) {
  platform_.ui.ProcessMessages();
  if (errCode > 0 && !sender.Unattended) platform_.ui.ShowMessage(texts::kErrorMsgPrefix + message);
}

}  // namespace qf
