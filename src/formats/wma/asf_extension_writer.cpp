/*
 * Writes a Header Extension again with some of its children replaced. The caller's child function
 * either writes an object and returns true, or returns false to have the old bytes copied; after
 * can then append new objects.
 */
#include "formats/wma/asf_extension_writer.h"

namespace audioinfo {

void WriteAsfHeaderExtension(ByteWriter& w, const AsfHeader& header,
                             const std::function<bool(ByteWriter&, const AsfObject&)>& child,
                             const std::function<void(ByteWriter&)>& after) {
  const AsfHeaderExtension& ext = *header.extension;
  const std::size_t at = w.size();
  // GUID, size, reserved GUID and 16-bit field as they were.
  w.Raw(header.bytes.data() + ext.objectOffset, kAsfObjectHeaderSize + 18);
  const std::size_t dataSizeAt = w.size();
  w.Le32(0);
  const std::size_t dataStart = w.size();
  for (const AsfObject& inner : ext.children) {
    if (!child(w, inner)) w.Raw(header.bytes.data() + inner.offset, inner.size);
  }
  if (after) after(w);
  // Bytes in the data behind the last child are kept, after any appended objects; without children
  // that is the whole data.
  const std::size_t childrenEnd =
      ext.children.empty() ? ext.dataOffset : ext.children.back().offset + ext.children.back().size;
  w.Raw(header.bytes.data() + childrenEnd, ext.dataOffset + ext.dataSize - childrenEnd);
  const std::size_t dataEnd = w.size();
  const std::size_t extEnd = ext.dataOffset + ext.dataSize;
  const auto objectEnd =
      static_cast<std::size_t>(LoadLe64(header.bytes.data() + ext.objectOffset + 16)) + ext.objectOffset;
  w.Raw(header.bytes.data() + extEnd, objectEnd - extEnd);
  // The data size counts children, appended objects and leftover bytes; the object size counts
  // everything from its GUID on.
  w.PatchLe32(dataSizeAt, static_cast<std::uint32_t>(dataEnd - dataStart));
  w.PatchLe64(at + 16, w.size() - at);
}

}  // namespace audioinfo
