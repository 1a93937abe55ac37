// The benchmarks' tables: a dBASE III file of 100-byte records (several
// character fields, a number, a date and a logical), a wide one of 40
// character fields of 25 bytes, and a Visual FoxPro one of 100-byte records
// with an integer, a currency, a double and a date-time field among
// character fields, and a dBASE III one with a memo pointer to block 1 of
// its .DBT in every record (TEXT C(89), BODY M(10)); each written in chunks
// so that making it costs no memory that grows with the table.
#pragma once

#include <cstdint>
#include <string>

enum class BenchLayout { Narrow, Wide, FoxPro, Memo };

// Size in bytes of the table of this many records.
uint64_t BenchTableSize(uint32_t records, BenchLayout layout = BenchLayout::Narrow);
void WriteBenchTable(const std::string& path, uint32_t records, BenchLayout layout = BenchLayout::Narrow);
// Header and record size of a layout's tables.
uint16_t BenchHeaderSize(BenchLayout layout);
uint16_t BenchRecordSize(BenchLayout layout);
// folder/<stem><records>.DBF, written unless a file of the right size is
// already there (with the Memo layout, its two-block .DBT beside it too);
// returns its path.
std::string EnsureBenchTable(const std::string& folder, const std::string& stem, uint32_t records,
                             BenchLayout layout = BenchLayout::Narrow);

// The process's peak resident memory in KiB, from /proc; 0 where unknown.
long PeakMemoryKiB();
