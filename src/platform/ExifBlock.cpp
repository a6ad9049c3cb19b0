#include "platform/ExifBlock.h"

#include <cstring>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

namespace fyrnel {

namespace {

struct ExifDataFree {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

// The value of an ASCII entry, up to its first NUL.
std::string asciiValue(const ExifEntry* e) {
  if (e == nullptr || e->format != EXIF_FORMAT_ASCII || e->data == nullptr) return {};
  const char* text = reinterpret_cast<const char*>(e->data);
  return std::string(text, strnlen(text, e->size));
}

}  // namespace

ExifFields readExifFields(std::span<const std::uint8_t> tiff) {
  ExifFields fields;
  // A TIFF structure is at least its 8-byte header; libexif takes the block
  // with the "Exif\0\0" mark in front.
  if (tiff.size() < 8 || tiff.size() > (std::size_t{1} << 30)) return fields;
  std::vector<unsigned char> block(6 + tiff.size());
  std::memcpy(block.data(), "Exif\0\0", 6);
  std::memcpy(block.data() + 6, tiff.data(), tiff.size());
  std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
  if (!data) return fields;
  // Read only the tags that are there: otherwise libexif fills in the tags
  // EXIF requires with made-up values (today's date as the date taken among them).
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), block.data(), static_cast<unsigned int>(block.size()));
  const ExifByteOrder order = exif_data_get_byte_order(data.get());
  if (ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      e != nullptr && e->components >= 1 && e->data != nullptr) {
    int v = 0;
    if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) v = exif_get_short(e->data, order);
    if (e->format == EXIF_FORMAT_LONG && e->size >= 4) v = static_cast<int>(exif_get_long(e->data, order));
    if (v >= 1 && v <= 8) fields.orientation = v;
  }
  fields.dateTaken = asciiValue(exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL));
  return fields;
}

}  // namespace fyrnel
