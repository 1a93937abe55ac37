// The result codes' texts, the two program-wide flags of the table engine and
// the report that ends the program on a table failure through the
// application's stop handler.
#include <iterator>

#include "platform/pc.h"
#include "table/base.h"
#include "table/base_result.h"

const char* const BaseErrorTexts[7] = {
    "Ok", "Open Error", "File is not DBF", "Read Error", "Write Error", "not Found", "not Memory",
};

BaseError LastBaseError = BaseOk;
uint8_t StopOnBaseError = 0;

namespace {
BaseStopHandler StopHandler = nullptr;
}  // namespace

void SetBaseStopHandler(BaseStopHandler handler) { StopHandler = handler; }

BaseError FinishBaseOperation(BaseError code) {
  LastBaseError = code;
  if (StopOnBaseError != 0) ReportBaseError();
  return code;
}

void ReportBaseError() {
  if (LastBaseError == BaseOk) return;
  // LastBaseError is a plain global; a code without a text is shown by its
  // number rather than read past the table.
  const Text reason =
      LastBaseError < std::size(BaseErrorTexts) ? Text(BaseErrorTexts[LastBaseError]) : IntToText(LastBaseError, 10);
  if (StopHandler != nullptr) StopHandler("Base Error : " + reason);
  EndProgram(4);
}
