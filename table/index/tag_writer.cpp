// Which formats have a writer.
#include "table/index/tag_writer.h"

const TagWriter* TagWriterFor(IndexFormat format) {
  switch (format) {
    case IndexFormat::CompactIdx:
    case IndexFormat::Cdx:
      return &FoxTagWriter;
    case IndexFormat::Ntx:
      return &NtxTagWriter;
    case IndexFormat::Ndx:
      return &NdxTagWriter;
    case IndexFormat::Mdx:
      return &MdxTagWriter;
    case IndexFormat::Idx:  // FoxBASE's whole-key .idx: not written
    case IndexFormat::Unknown:
      break;
  }
  return nullptr;
}
