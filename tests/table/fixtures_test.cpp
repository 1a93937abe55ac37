// Tables written by other programs: each one opens with the fields and
// records its header describes, or fails for the reason the header gives.
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "tests/table/table_fixture.h"

namespace {

struct FixtureCase {
  const char* Path;  // inside the fixtures folder
  BaseError Expected;
  uint16_t Fields = 0;
  int32_t Records = 0;
  int32_t WholeRecords = -1;  // records the file holds in full; -1: all of them
};

// Why the unusual ones come out as they do:
// - dbase_02: a dBASE II file; its date bytes are 9/0/0, month 0 fails the
//   date test.
// - polygon: header size 33, no field at all: "not Memory".
// - dbase_8c: a dBASE 7 file (68-byte header, 48-byte field entries). Its
//   date 97/11/1 passes, header size 869 gives 26 descriptors, all inside
//   the file and none starting with the terminator, so it opens with 26
//   meaningless fields; the field lengths are cut at the 115-byte record.
// - The FoxPro tables (cp1251, dbase_30/31/32, mazovia, memotest) carry 263
//   bytes after the terminator: the field list ends at the terminator.
const FixtureCase Fixtures[] = {
    {"peers/infused-dbf/cp1251.dbf", BaseError::Ok, 2, 4},
    {"peers/infused-dbf/dbase_02.dbf", BaseError::NotDbf},
    {"peers/infused-dbf/dbase_03_cyrillic.dbf", BaseError::Ok, 2, 2},
    {"peers/infused-dbf/dbase_30.dbf", BaseError::Ok, 145, 34},
    {"peers/infused-dbf/dbase_31.dbf", BaseError::Ok, 11, 77},
    {"peers/infused-dbf/dbase_32.dbf", BaseError::Ok, 2, 1},
    {"peers/infused-dbf/dbase_83.dbf", BaseError::Ok, 15, 67},
    {"peers/infused-dbf/dbase_8b.dbf", BaseError::Ok, 6, 10},
    {"peers/infused-dbf/dbase_8c.dbf", BaseError::Ok, 26, 10},
    {"peers/infused-dbf/dbase_f5.dbf", BaseError::Ok, 59, 975},
    {"peers/infused-dbf/mazovia.dbf", BaseError::Ok, 2, 2},
    {"peers/infused-dbf/polygon.dbf", BaseError::NoMemory},
    {"peers/olemb-dbfread/invalid_value.dbf", BaseError::Ok, 2, 3},
    {"peers/olemb-dbfread/memotest.dbf", BaseError::Ok, 3, 3},
    {"peers/pyshp/corrupt_too_long.dbf", BaseError::Ok, 1, 10},
    {"peers/pyshp/latin1.dbf", BaseError::Ok, 2, 1},
    {"peers/yellowfeather-DbfDataReader/client.dbf", BaseError::Ok, 10, 8},
    {"peers/yellowfeather-DbfDataReader/dbase_03.dbf", BaseError::Ok, 31, 14},
    {"peers/yellowfeather-DbfDataReader/dbase_03_nullchar.dbf", BaseError::Ok, 2, 3},
    // Tables with the index files their applications made (.cdx, .ntx);
    // the Visual FoxPro ones carry a _NullFlags system field where byte 28
    // has bit 1 set.
    {"peers/xsharp/byor/customer.dbf", BaseError::Ok, 9, 20},
    {"peers/xsharp/rdd-10k/TEST10K.DBF", BaseError::Ok, 11, 10000},
    {"peers/xsharp/rdd-10k/TEST1K.DBF", BaseError::Ok, 11, 1000},
    {"peers/xsharp/vfp-northwind/categories.dbf", BaseError::Ok, 5, 8},
    {"peers/xsharp/vfp-northwind/customercustomerdemo.dbf", BaseError::Ok, 2, 0},
    {"peers/xsharp/vfp-northwind/customerdemographics.dbf", BaseError::Ok, 3, 0},
    {"peers/xsharp/vfp-northwind/customers.dbf", BaseError::Ok, 12, 91},
    {"peers/xsharp/vfp-northwind/employees.dbf", BaseError::Ok, 18, 9},
    {"peers/xsharp/vfp-northwind/employeeterritories.dbf", BaseError::Ok, 2, 49},
    {"peers/xsharp/vfp-northwind/orderdetails.dbf", BaseError::Ok, 5, 2155},
    {"peers/xsharp/vfp-northwind/orders.dbf", BaseError::Ok, 15, 830},
    {"peers/xsharp/vfp-northwind/products.dbf", BaseError::Ok, 11, 77},
    {"peers/xsharp/vfp-northwind/region.dbf", BaseError::Ok, 2, 4},
    {"peers/xsharp/vfp-northwind/shippers.dbf", BaseError::Ok, 4, 3},
    {"peers/xsharp/vfp-northwind/suppliers.dbf", BaseError::Ok, 13, 29},
    {"peers/xsharp/vfp-northwind/territories.dbf", BaseError::Ok, 3, 53},
    // Made with Debian's tools; present only where they were generated.
    {"made/db3_basic.dbf", BaseError::Ok, 5, 5},
    {"made/db3_empty.dbf", BaseError::Ok, 5, 0},
    {"made/db3_memo.dbf", BaseError::Ok, 3, 3},
    {"made/db3_cp866.dbf", BaseError::Ok, 4, 3},
    {"made/db3_wide40.dbf", BaseError::Ok, 40, 3},
    {"made/fp_memo.dbf", BaseError::Ok, 5, 2},
    {"made/vfp_plain.dbf", BaseError::Ok, 4, 2},
    {"made/shapelib_basic.dbf", BaseError::Ok, 4, 3},
    {"made/ogr_points.dbf", BaseError::Ok, 5, 3},
    {"made/trunc_partial.dbf", BaseError::Ok, 5, 3, 3},
};

class FixtureTables : public TableTest, public ::testing::WithParamInterface<FixtureCase> {
 protected:
  // The fixture copied into the scratch folder: the engine opens tables for
  // writing, and the fixtures are never changed.
  std::string CopyOfFixture() {
    const std::filesystem::path source = std::filesystem::path(FixturesDir()) / GetParam().Path;
    const std::filesystem::path copy = std::filesystem::path(dir) / source.filename();
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    return copy.string();
  }
};

TEST_P(FixtureTables, OpensAsTheHeaderSays) {
  REQUIRE_FIXTURES();
  const std::filesystem::path source = std::filesystem::path(FixturesDir()) / GetParam().Path;
  if (!std::filesystem::exists(source)) SKIP_FOR_MISSING_FIXTURE(GetParam().Path + std::string(" was not generated"));
  const std::string path = CopyOfFixture();
  const std::string before = ReadFileBytes(path);

  ASSERT_EQ(OpenBase(base, path), GetParam().Expected);
  if (GetParam().Expected != BaseError::Ok) {
    EXPECT_FALSE(base.IsOpen);
    return;
  }
  EXPECT_EQ(base.FieldCount, GetParam().Fields);
  EXPECT_EQ(base.RecordCount, GetParam().Records);
  // A header that counts more records than the file holds whole keeps its
  // count; only the whole ones are shown.
  if (GetParam().WholeRecords >= 0) {
    EXPECT_GE(base.CountInHeader, static_cast<uint32_t>(base.RecordCount));
  }
  const int32_t whole = GetParam().WholeRecords < 0 ? GetParam().Records : GetParam().WholeRecords;
  for (int32_t n = 1; n <= base.RecordCount; ++n) {
    EXPECT_EQ(ReadRecord(base, n), n <= whole ? BaseError::Ok : BaseError::ReadError) << "record " << n;
    for (uint16_t field = 1; field <= base.FieldCount; ++field) {
      Text text;
      EXPECT_EQ(GetFieldText(base, field, text), BaseError::Ok);
      EXPECT_LE(text.size(), base.Field(field).Length);
    }
  }
  CloseBase(base);
  EXPECT_EQ(ReadFileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureTables, ::testing::ValuesIn(Fixtures), [](const auto& tested) {
  std::string name = std::filesystem::path(tested.param.Path).parent_path().filename().string() + "_" +
                     std::filesystem::path(tested.param.Path).stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

using FixtureFacts = TableTest;

TEST_F(FixtureFacts, EveryFixtureTableIsListed) {
  REQUIRE_FIXTURES();
  std::set<std::string> listed;
  for (const FixtureCase& fixture : Fixtures) listed.insert(fixture.Path);
  for (const auto& item : std::filesystem::recursive_directory_iterator(FixturesDir())) {
    std::string extension = item.path().extension().string();
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!item.is_regular_file() || extension != ".dbf") continue;
    const std::string relative = std::filesystem::relative(item.path(), FixturesDir()).string();
    EXPECT_TRUE(listed.count(relative)) << relative << " has no expected outcome";
  }
}

// dbase_02 is refused by the date test, not by chance: its month and day
// bytes are zero.
TEST_F(FixtureFacts, DbaseTwoFailsTheDateTest) {
  REQUIRE_FIXTURES();
  const std::string bytes = ReadFileBytes(FixturesDir() + "/peers/infused-dbf/dbase_02.dbf");
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 0);
}

}  // namespace
