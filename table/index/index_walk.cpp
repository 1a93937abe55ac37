// The walk every index format shares: depth first from the tag's root,
// through the format's page decoder, each page read at most once (a bitmap
// of the pages seen), never deeper than a B-tree of any real file, so that
// a hostile file with loops or wild pointers ends in faults, not in a hang.
#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "table/index/index_pages.h"

namespace {

// Far deeper than a B-tree of 2^32 entries gets with two keys a page.
constexpr uint32_t MaxDepth = 40;
// The faults a walk keeps (it counts them all).
constexpr size_t KeptFaults = 20;
// Bytes read at a time: a tag's pages mostly follow each other in the file,
// so one read serves many of them.
constexpr uint32_t WindowBytes = 64 * 1024;

struct Walk {
  const IndexFile& File;
  const IndexTag& Tag;
  PageDecoder Decode;
  uint32_t Alignment;
  const IndexVisitor& Visit;
  uint64_t EntryLimit;
  std::vector<uint8_t> Seen;  // one bit a possible page
  TagWalkResult Result;
  bool Stop = false;
  std::vector<uint8_t> Window;  // the file's bytes from WindowStart
  uint64_t WindowStart = 0;

  // The page at offset (inside the file, as Admit found) into bytes.
  bool ReadPage(uint64_t offset, std::vector<uint8_t>& bytes) {
    if (offset < WindowStart || offset + File.PageSize > WindowStart + Window.size()) {
      const uint64_t rest = File.Size - offset;
      const uint32_t count =
          static_cast<uint32_t>(std::max<uint64_t>(File.PageSize, std::min<uint64_t>(WindowBytes, rest)));
      WindowStart = offset;
      ReadIndexBytes(File, offset, count, Window);
      if (Window.size() < File.PageSize) return false;
    }
    const auto from = Window.begin() + static_cast<std::ptrdiff_t>(offset - WindowStart);
    bytes.assign(from, from + File.PageSize);
    return true;
  }

  void Fault(uint64_t offset, const Text& what) {
    ++Result.FaultCount;
    if (Result.Faults.size() < KeptFaults) Result.Faults.push_back({offset, what});
  }

  // False (a fault reported) when offset cannot be a page of this walk.
  bool Admit(uint64_t offset) {
    if (offset % Alignment != 0) {
      Fault(offset, "a page pointer is not on a page boundary");
      return false;
    }
    if (offset >= File.Size || File.Size - offset < File.PageSize) {
      Fault(offset, "a page pointer points past the end of the file");
      return false;
    }
    const uint64_t bit = offset / Alignment;
    uint8_t& byte = Seen[bit / 8];
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (byte & mask) {
      Fault(offset, "a page is reached twice (a loop or a shared page)");
      return false;
    }
    byte |= mask;
    return true;
  }

  void Page(uint64_t offset, uint32_t depth) {
    if (Stop) return;
    if (depth > MaxDepth) {
      Fault(offset, "the tree is deeper than any real index");
      return;
    }
    if (!Admit(offset)) return;
    std::vector<uint8_t> bytes;
    if (!ReadPage(offset, bytes)) {
      Fault(offset, "a page cannot be read");
      return;
    }
    ++Result.Pages;
    DecodedPage decoded;
    Decode(File, Tag, bytes, decoded);
    if (!decoded.Fault.empty()) {
      Fault(offset, decoded.Fault);
      return;
    }
    for (const PageItem& item : decoded.Items) {
      if (item.Child != 0) Page(item.Child, depth + 1);
      if (Stop) return;
      if (!item.HasEntry) continue;
      if (Result.Entries >= EntryLimit) {
        Result.Stopped = true;
        Stop = true;
        return;
      }
      ++Result.Entries;
      const IndexEntry entry{decoded.Keys.data() + item.KeyAt, Tag.KeyLength, item.RecordNumber};
      if (!Visit(entry)) {
        Result.Stopped = true;
        Stop = true;
        return;
      }
    }
  }
};

}  // namespace

TagWalkResult WalkPages(const IndexFile& file, size_t tag, PageDecoder decode, uint32_t alignment,
                        const IndexVisitor& visit, uint64_t entryLimit) {
  Walk walk{file, file.Tags[tag], decode, alignment, visit, entryLimit, {}, {}, false, {}, 0};
  walk.Seen.assign(file.Size / alignment / 8 + 1, 0);
  walk.Page(file.Tags[tag].RootOffset, 0);
  return walk.Result;
}

bool ReadIndexBytes(const IndexFile& file, uint64_t offset, uint32_t count, std::vector<uint8_t>& bytes) {
  bytes.assign(count, 0);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t piece = count - done > 0x8000 ? 0x8000 : count - done;
    const uint16_t got = DosReadAt(file.Handle, offset + done, bytes.data() + done, static_cast<uint16_t>(piece));
    done += got;
    if (got < piece) break;
  }
  bytes.resize(done);
  return done == count;
}

Text FieldText(const uint8_t* bytes, uint32_t length) {
  uint32_t end = 0;
  while (end < length && bytes[end] != 0) ++end;
  while (end > 0 && bytes[end - 1] == ' ') --end;
  return Text(reinterpret_cast<const char*>(bytes), end);
}

Text IndexBaseName(const Text& path) {
  const size_t slash = path.find_last_of('/');
  Text name = slash == Text::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == Text::npos ? name : name.substr(0, dot);
}
