// The result codes' texts, the table engine's run state and the report that
// ends the program on a table failure through the application's stop
// handler.
#include "platform/pc.h"
#include "table/base.h"
#include "table/base_result.h"

const char* BaseErrorText(BaseError code) {
  switch (code) {
    case BaseError::Ok:
      return "Ok";
    case BaseError::OpenError:
      return "Open Error";
    case BaseError::NotDbf:
      return "File is not DBF";
    case BaseError::ReadError:
      return "Read Error";
    case BaseError::WriteError:
      return "Write Error";
    case BaseError::NotFound:
      return "not Found";
    case BaseError::NoMemory:
      return "not Memory";
  }
  return "";  // no other value is ever stored
}

TableEngineState TableEngine;

BaseError FinishBaseOperation(BaseError code) {
  TableEngine.LastError = code;
  if (TableEngine.StopOnError) ReportBaseError();
  return code;
}

void ReportBaseError() {
  if (TableEngine.LastError == BaseError::Ok) return;
  const Text reason = BaseErrorText(TableEngine.LastError);
  Text message = "Base Error : " + reason;
  if (TableEngine.LastError == BaseError::WriteError && !TableEngine.WriteFailureNote.empty())
    message += "\n" + TableEngine.WriteFailureNote;
  if (TableEngine.StopHandler != nullptr) TableEngine.StopHandler(message);
  EndProgram(4);
}
