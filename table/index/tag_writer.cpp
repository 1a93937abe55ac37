// Which formats have a writer.
#include "table/index/tag_writer.h"

const TagWriter* TagWriterFor(IndexFormat format) {
  switch (format) {
    case IndexFormat::Ntx:
      return &NtxTagWriter;
    case IndexFormat::Ndx:
    case IndexFormat::Mdx:
    case IndexFormat::CompactIdx:
    case IndexFormat::Cdx:
    case IndexFormat::Idx:
    case IndexFormat::Unknown:
      break;
  }
  return nullptr;
}
