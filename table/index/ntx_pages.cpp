// Clipper .ntx files: a 1024-byte header, then 1024-byte pages. A page holds
// its key count, a table of item offsets (one more than the page's capacity)
// and the items, each a child page's file offset, a record number and the
// key. Item i's child holds the keys before item i's key; the item after the
// last key holds only the child with the keys after it. Leaves have no
// children. Keys are text: numbers and dates are written as digits.
#include "table/byte_order.h"
#include "table/index/index_pages.h"
#include "table/index/ntx_layout.h"

void DecodeNtxPage(const IndexFile&, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded) {
  const uint16_t maxItems = tag.KeysPerPage;
  const uint16_t itemSize = tag.ItemLength;
  const uint16_t count = Word(page.data());
  if (count > maxItems) {
    decoded.Fault = "a page holds " + std::to_string(count) + " keys, more than the " + std::to_string(maxItems) +
                    " a page has room for";
    return;
  }
  const uint32_t tableEnd = 2u + 2u * (maxItems + 1u);
  decoded.Keys.reserve(static_cast<size_t>(count) * tag.KeyLength);
  decoded.Items.reserve(count + 1u);
  bool anyChild = false;
  bool anyLeafItem = false;
  for (uint16_t i = 0; i <= count; ++i) {
    const uint16_t at = Word(page.data() + 2 + 2 * i);
    if (at < tableEnd || at + itemSize > NtxPageSize) {
      decoded.Fault = "an item's offset points outside the page's item area";
      return;
    }
    PageItem item;
    item.Child = Long(page.data() + at);
    if (item.Child != 0) {
      anyChild = true;
    } else {
      anyLeafItem = true;
    }
    if (i < count) {
      item.HasEntry = true;
      item.RecordNumber = Long(page.data() + at + 4);
      item.KeyAt = static_cast<uint32_t>(decoded.Keys.size());
      decoded.Keys.insert(decoded.Keys.end(), page.begin() + at + 8, page.begin() + at + 8 + tag.KeyLength);
    }
    decoded.Items.push_back(item);
  }
  if (anyChild && anyLeafItem && count > 0) decoded.Fault = "a page is part leaf, part branch";
}

void ReadNtxHeader(IndexFile& file) {
  std::vector<uint8_t> header;
  if (!ReadIndexBytes(file, 0, NtxPageSize, header)) {
    file.NotUnderstood = "shorter than an NTX header (1024 bytes)";
    return;
  }
  file.PageSize = NtxPageSize;
  IndexTag tag;
  const uint16_t signature = Word(header.data() + NtxSignatureAt);
  const uint16_t itemSize = Word(header.data() + NtxItemSizeAt);
  const uint16_t maxItems = Word(header.data() + NtxMaxItemsAt);
  tag.KeyLength = Word(header.data() + NtxKeySizeAt);
  tag.KeyDecimals = static_cast<uint8_t>(Word(header.data() + NtxKeyDecimalsAt));
  tag.KeyExpression = FieldText(header.data() + NtxKeyExpressionAt, NtxExpressionLength);
  tag.ForExpression = FieldText(header.data() + NtxForExpressionAt, NtxExpressionLength);
  tag.Unique = header[NtxUniqueAt] != 0;
  tag.Descending = header[NtxDescendingAt] != 0;
  tag.Name = FieldText(header.data() + NtxTagNameAt, NtxTagNameLength);
  if (tag.Name.empty()) tag.Name = IndexBaseName(file.Path);
  tag.RootOffset = Long(header.data() + NtxRootAt);
  tag.KeyType = IndexKeyType::Character;
  tag.OptionBits = signature;
  tag.KeysPerPage = maxItems;
  tag.ItemLength = itemSize;
  const bool older = signature == 0x03;
  const bool current = (signature & static_cast<uint16_t>(~NtxForClauseBit)) == 0x06;
  const bool forClause = current && (signature & NtxForClauseBit) != 0;
  tag.Options = older ? "signature 03h (older Clipper)" : "signature " + std::to_string(signature);
  // Writers do not all set the FOR bit: the stored expression is what counts.
  if (forClause || !tag.ForExpression.empty()) tag.Options += ", FOR clause";
  if (tag.Unique) tag.Options += ", unique";
  if (tag.Descending) tag.Options += ", descending";

  if (!older && !current) {
    tag.NotUnderstood = "signature " + std::to_string(signature) + " is not an NTX signature this program reads";
  } else if (tag.KeyLength == 0 || tag.KeyLength > 256 || itemSize != tag.KeyLength + 8) {
    tag.NotUnderstood =
        "key size " + std::to_string(tag.KeyLength) + " and item size " + std::to_string(itemSize) + " do not agree";
  } else if (maxItems == 0 || 2u + 2u * (maxItems + 1u) + (maxItems + 1u) * itemSize > NtxPageSize) {
    tag.NotUnderstood = std::to_string(maxItems) + " keys a page do not fit in a page";
  } else if (tag.RootOffset == 0 || tag.RootOffset % NtxPageSize != 0 || tag.RootOffset >= file.Size) {
    tag.NotUnderstood = "the root page's offset is not a page of the file";
  }
  file.Tags.push_back(tag);
}

TagWalkResult WalkNtxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit) {
  return WalkPages(file, tag, DecodeNtxPage, NtxPageSize, visit, entryLimit);
}
