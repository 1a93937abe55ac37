// The result codes' texts, the table engine's run state and the report that
// ends the program on a table failure through the application's stop
// handler.
#include <iterator>

#include "platform/pc.h"
#include "table/base.h"
#include "table/base_result.h"

const char* const BaseErrorTexts[7] = {
    "Ok", "Open Error", "File is not DBF", "Read Error", "Write Error", "not Found", "not Memory",
};

TableEngineState TableEngine;

BaseError FinishBaseOperation(BaseError code) {
  TableEngine.LastError = code;
  if (TableEngine.StopOnError) ReportBaseError();
  return code;
}

void ReportBaseError() {
  if (TableEngine.LastError == BaseOk) return;
  // TableEngine.LastError is a plain global; a code without a text is shown by its
  // number rather than read past the table.
  const Text reason = TableEngine.LastError < std::size(BaseErrorTexts) ? Text(BaseErrorTexts[TableEngine.LastError])
                                                                        : IntToText(TableEngine.LastError, 10);
  if (TableEngine.StopHandler != nullptr) TableEngine.StopHandler("Base Error : " + reason);
  EndProgram(4);
}
