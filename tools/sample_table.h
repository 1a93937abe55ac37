// The made-up customer list behind sample/SAMPLE.DBF, the table the README's
// first command opens: seven fields covering the types C, N (with and
// without decimals), D and L, and 36 records, one of them marked deleted.
#pragma once

#include <vector>

#include "tools/dbf_builder.h"

std::vector<DbfFieldSpec> SampleTableFields();
// The fixed last-update date in the header, so that the file never changes.
DbfDate SampleTableDate();
std::vector<DbfRecordSpec> SampleTableRows();
