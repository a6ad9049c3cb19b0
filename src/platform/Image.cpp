/*
 * Turns encoded picture data, pixel matrices or files into immutable shared pictures, and gives
 * their upright pixels back on demand. The factories read the header first, check its pixel count,
 * decode once to prove the data good, and then keep the encoded form with the decoded pixels in
 * the cache, if one is given. pixels() looks in the cache, then decodes from memory or from the
 * file, whose size and time must still match those noted at the start. Operations that change
 * pixels go through pixels() and encode the result as a new picture. Operations that change how a
 * picture is kept copy its record under a new id.
 */
#include "platform/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/HeifImage.h"
#include "platform/ImageCache.h"
#include "platform/Log.h"
#include "platform/decode/PictureDecoder.h"

namespace fyrnel {

namespace {

// A work file that belongs to a picture: removed when the last picture
// kept in it goes.
struct OwnedFile {
  std::filesystem::path path;
  ~OwnedFile() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing, and a file that is already gone is
    // no trouble.
    std::filesystem::remove(path, ec);
  }
};

// What a file was when a picture was taken from it, to tell it was replaced.
struct FileStamp {
  // No real file has size -1, so a stamp that was never filled in matches no file.
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// On failure errno goes to `error`, which may be null when the caller does not need the reason; on
// success `error` is left untouched.
std::optional<FileStamp> stampOf(const std::filesystem::path& file, int* error) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  // Seconds and nanoseconds join into one number, so 5 s and 7 ns give 5,000,000,007 and two
  // writes within the same second can still be told apart.
  return FileStamp{static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

// The record behind a picture, filled in by one function and const once an Image holds it. The
// data lies either in `encoded` or in `file`. A copy made for a derived picture must get a new id:
// the destructor erases its id from the cache, so two records with one id would drop each other's
// pixels.
struct Image::Data {
  std::uint64_t id = 0;
  std::shared_ptr<const Bytes> encoded;  // null when the picture is kept in `file`
  std::filesystem::path file;            // where the encoded data lies, or empty
  std::shared_ptr<const OwnedFile> owned;  // set when `file` is the picture's own work file
  FileStamp stamp;                       // `file` as it was when the picture was taken
  ImageFormat format = ImageFormat::Unknown;
  // What is still to be applied to the decoder's output; width and height below are the size after
  // that.
  int orientation = 1;
  int width = 0;
  int height = 0;
  double scale = 1.0;
  // Weak, so that pictures do not keep a cache alive after its owner has let it go.
  std::weak_ptr<ImageCache> cache;
  ~Data() {
    if (auto c = cache.lock()) c->erase(id);
  }
};

namespace {

// Counting starts at 1 because id() returns 0 for a picture that is none. The atomic counter keeps
// ids distinct across threads.
std::uint64_t nextId() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1);
}

// Undoes the EXIF orientation, 1 to 8. Values 5 to 8 swap width and height. For 1, or a value out
// of range, the result shares its pixels with `m` instead of copying them.
cv::Mat applyOrientation(const cv::Mat& m, int orientation) {
  cv::Mat out;
  switch (orientation) {
    case 2: cv::flip(m, out, 1); break;
    case 3: cv::rotate(m, out, cv::ROTATE_180); break;
    case 4: cv::flip(m, out, 0); break;
    case 5: cv::transpose(m, out); break;
    case 6: cv::rotate(m, out, cv::ROTATE_90_CLOCKWISE); break;
    case 7: {
      cv::Mat t;
      cv::transpose(m, t);
      // Transposing and then flipping both axes mirrors along the other diagonal: rows (a b), (c
      // d) become (a c), (b d) and then (d b), (c a).
      cv::flip(t, out, -1);
      break;
    }
    case 8: cv::rotate(m, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: out = m; break;
  }
  return out;
}

bool isHeif(ImageFormat format) { return format == ImageFormat::Heif || format == ImageFormat::Avif; }

// The orientation still to apply once the decoder is done: HEIF/AVIF files
// that rotate or mirror themselves (which libheif applies) keep their EXIF
// orientation only as a note.
int orientationAfterDecoding(const ImageHeader& h, const Bytes& data) {
  // readHeif does not set h.orientation, so the EXIF value has to be fetched separately. When irot
  // or imir was seen the answer is 1, or the picture would be turned twice.
  if (isHeif(h.format)) return h.transformed ? 1 : heifExifOrientation(data);
  return h.orientation;
}

// Decoded by the decoder of the format the header named, and made upright.
cv::Mat decode(const Bytes& encoded, ImageFormat format, int orientation, int reduce = 1) {
  // The limit shrinks with the reduction: at 1/2 it is 400,000,000 / 4 = 100,000,000 pixels, the
  // same as kMaxPixels.
  const std::int64_t limit = reduce > 1 ? Image::kMaxJpegPixels / (reduce * reduce) : Image::kMaxPixels;
  cv::Mat raw = decodePicture(encoded, DecodeRequest{format, limit, reduce});
  if (raw.empty()) return {};
  return applyOrientation(raw, orientation);
}

}  // namespace

namespace {

std::shared_ptr<Bytes> shareBytes(Bytes bytes) { return std::make_shared<Bytes>(std::move(bytes)); }

}  // namespace

// Takes `upright` as what `encoded` decodes to, without checking. The caller must keep to that, or
// the pixels would change once the cache drops them. Orientation stays 1, so the encoded form must
// be upright already.
Image Image::adopt(Bytes encoded, ImageFormat format, const cv::Mat& upright, double scale,
                   const std::shared_ptr<ImageCache>& cache) {
  auto d = std::make_shared<Data>();
  d->id = nextId();
  d->encoded = shareBytes(std::move(encoded));
  d->format = format;
  d->width = upright.cols;
  d->height = upright.rows;
  d->scale = scale;
  d->cache = cache;
  if (cache) cache->put(d->id, upright);
  return Image(std::move(d));
}

Image Image::fromEncoded(Bytes data, const std::shared_ptr<ImageCache>& cache) {
  ImageHeader h = readImageHeader(data);
  if (h.format == ImageFormat::Unknown || !h.complete) return {};
  // Multiplied in 64 bits: a 65535 x 65535 header gives 4,294,836,225, which does not fit an int.
  const std::int64_t pixels = static_cast<std::int64_t>(h.width) * h.height;
  // A JPEG of 300,000,000 pixels is decoded at 1/2, since 300,000,000 / 4 = 75,000,000 is within
  // kMaxPixels.
  if (h.format == ImageFormat::Jpeg && pixels > kMaxPixels && pixels <= kMaxJpegPixels) {
    // libjpeg scales while decoding, so the full-size pixels never exist.
    int denominator = 2;
    while (pixels / (static_cast<std::int64_t>(denominator) * denominator) > kMaxPixels) denominator *= 2;
    cv::Mat reduced = decode(data, h.format, h.orientation, denominator);
    // Lets go of the large source before the reduced pixels are encoded, so both need not be in
    // memory together.
    data = Bytes();
    if (reduced.empty()) return {};
    // This leads back into fromEncoded with the smaller JPEG. The orientation is already in the
    // pixels and imencode writes no EXIF, so it is not applied again.
    return fromPixelsAsJpeg(reduced, 0.92, cache);
  }
  if (pixels > kMaxPixels) return {};
  const int orientation = orientationAfterDecoding(h, data);
  cv::Mat upright = decode(data, h.format, orientation);
  if (upright.empty()) return {};
  auto d = std::make_shared<Data>();
  d->id = nextId();
  d->encoded = shareBytes(std::move(data));
  d->format = h.format;
  d->orientation = orientation;
  // The size comes from the decoded, turned pixels and not from the header, whose sides are
  // swapped for orientations 5 to 8.
  d->width = upright.cols;
  d->height = upright.rows;
  d->cache = cache;
  if (cache) cache->put(d->id, upright);
  return Image(std::move(d));
}

namespace {
// A 100-megapixel JPEG is far below this; anything larger is not a picture we take.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{512} << 20;
}  // namespace

Image Image::fromFile(const std::filesystem::path& file, const std::shared_ptr<ImageCache>& cache) {
  // Stamped before reading: if the file is replaced during the read, the stamp no longer matches
  // and the change is noticed later. Stamped afterwards, the new file would pass for the one that
  // was checked.
  const std::optional<FileStamp> stamp = stampOf(file, nullptr);
  if (!stamp) return {};
  auto bytes = readWholeFile(file, kMaxPictureFileBytes);
  if (!bytes) return {};
  const ImageHeader h = readImageHeader(*bytes);
  // A JPEG too large to keep at full size is made anew, reduced: that one
  // stays in memory.
  const bool remade = h.format == ImageFormat::Jpeg && static_cast<std::int64_t>(h.width) * h.height > kMaxPixels;
  Image read = fromEncoded(std::move(*bytes), cache);
  if (!read || remade) return read;
  // Starts from the checked picture's format, orientation and size; its encoded bytes are freed
  // when `read` goes at the end.
  auto d = std::make_shared<Data>(*read.d_);
  d->encoded = nullptr;
  d->file = file;
  d->stamp = *stamp;
  d->cache.reset();  // the cached pixels stay under the first id, which goes now
  const std::uint64_t firstId = read.d_->id;
  d->id = nextId();
  if (cache) {
    // Moves the pixels to the new id before `read` is destroyed and erases the first one, which
    // saves a second decode. If the cache did not keep them, the next pixels() reads the file.
    if (auto pixels = cache->get(firstId)) cache->put(d->id, *pixels);
    d->cache = cache;
  }
  return Image(std::move(d));
}

Image Image::fromPixels(const cv::Mat& pixels, const std::shared_ptr<ImageCache>& cache) {
  if (pixels.empty()) return {};
  cv::Mat bgr = toBgr8(pixels);
  if (bgr.empty()) return {};
  std::vector<std::uint8_t> png;
  if (!cv::imencode(".png", bgr, png, {cv::IMWRITE_PNG_COMPRESSION, 1})) return {};
  // PNG is lossless, so `bgr` can be adopted as the decoded form without decoding the PNG again.
  return adopt(std::move(png), ImageFormat::Png, bgr, 1.0, cache);
}

Image Image::fromPixelsAsJpeg(const cv::Mat& pixels, double quality, const std::shared_ptr<ImageCache>& cache) {
  if (pixels.empty()) return {};
  cv::Mat bgr = toBgr8(pixels);
  if (bgr.empty()) return {};
  // Rounded, not cut off: 0.29 * 100 is slightly below 29 in floating point and would become 28.
  // Values outside 0..1 end at 0 or 100.
  int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 0, 100);
  std::vector<std::uint8_t> jpg;
  if (!cv::imencode(".jpg", bgr, jpg, {cv::IMWRITE_JPEG_QUALITY, q})) return {};
  // Keep what the JPEG decodes to, so the pixels match the encoded form.
  return fromEncoded(std::move(jpg), cache);
}

Image Image::keptInFile(const std::filesystem::path& file) const {
  if (!d_) return {};
  if (!d_->file.empty()) return *this;
  if (!d_->encoded || !writeFileAtomic(file, *d_->encoded)) return {};
  // Stamped after the write, since the finished file is the state that later reads are compared
  // with.
  const std::optional<FileStamp> stamp = stampOf(file, nullptr);
  if (!stamp) return {};
  // The orientation is copied along because the file holds the encoded bytes as they were, not
  // upright pixels.
  auto d = std::make_shared<Data>(*d_);
  d->id = nextId();
  d->encoded = nullptr;
  d->file = file;
  d->stamp = *stamp;
  // The pixels are the same: a cached copy serves the new picture too.
  if (auto cache = d_->cache.lock()) {
    if (auto cached = cache->get(d_->id)) cache->put(d->id, *cached);
  }
  return Image(std::move(d));
}

Image Image::keptInWorkFile(const std::filesystem::path& folder) const {
  if (!d_) return {};
  if (!d_->file.empty()) return *this;
  if (!d_->encoded) return {};
  std::string name = (folder / (d_->format == ImageFormat::Png ? "picture-XXXXXX.png" : "picture-XXXXXX.jpg")).string();
  // mkstemps replaces the XXXXXX in `name` itself, and 4 is the length of the suffix, so both
  // endings above must stay four characters long. Decoding goes by the format in the record, not
  // by this ending.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return {};
  // Takes ownership as soon as the file exists, so each early return below also removes it.
  const std::shared_ptr<const OwnedFile> owned(new OwnedFile{name});
  const Bytes& bytes = *d_->encoded;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take just part of the data, so the loop goes on from `done`. An interrupted call
    // is repeated; another error leaves `done` short, which is tested after the descriptor is
    // closed.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close() can report a write error that came late, so its result counts as well.
  const bool closed = ::close(fd) == 0;
  if (done != bytes.size() || !closed) return {};  // `owned` removes the file
  const std::optional<FileStamp> stamp = stampOf(name, nullptr);
  if (!stamp) return {};
  auto d = std::make_shared<Data>(*d_);
  d->id = nextId();
  d->encoded = nullptr;
  d->file = name;
  // Records copied from this one, as in withScale and withCache, share `owned`, so the file stays
  // until the last of them goes.
  d->owned = owned;
  d->stamp = *stamp;
  if (auto cache = d_->cache.lock()) {
    if (auto cached = cache->get(d_->id)) cache->put(d->id, *cached);
  }
  return Image(std::move(d));
}

const std::filesystem::path& Image::file() const {
  // A static empty path, so that a reference can be returned for none too.
  static const std::filesystem::path none;
  return d_ ? d_->file : none;
}

int Image::width() const { return d_ ? d_->width : 0; }
int Image::height() const { return d_ ? d_->height : 0; }
double Image::scale() const { return d_ ? d_->scale : 1.0; }
std::uint64_t Image::id() const { return d_ ? d_->id : 0; }

Image Image::withScale(double scale) const {
  if (!d_) return {};
  auto d = std::make_shared<Data>(*d_);
  d->id = nextId();
  // Zero, negative and NaN factors become 1, as NaN > 0 is false.
  d->scale = scale > 0 ? scale : 1.0;
  return Image(std::move(d));
}

Image Image::withCache(const std::shared_ptr<ImageCache>& cache) const {
  if (!d_) return {};
  auto d = std::make_shared<Data>(*d_);
  // Pixels cached under the old id are not carried over, so the first pixels() of the new picture
  // decodes.
  d->id = nextId();
  d->cache = cache;
  return Image(std::move(d));
}

std::shared_ptr<ImageCache> Image::cache() const { return d_ ? d_->cache.lock() : nullptr; }

const Bytes& Image::encodedData() const {
  static const Bytes empty;
  return d_ && d_->encoded ? *d_->encoded : empty;
}

ImageFormat Image::encodedFormat() const { return d_ ? d_->format : ImageFormat::Unknown; }

// A picture kept in memory has no file to lose, so the answer for it is empty.
std::string Image::problem() const {
  if (!d_ || d_->file.empty()) return {};
  int error = 0;
  const std::optional<FileStamp> now = stampOf(d_->file, &error);
  if (!now) return d_->file.string() + ": the picture cannot be read (" + std::strerror(error) + ")";
  if (!(*now == d_->stamp)) return d_->file.string() + ": the picture was changed by another program";
  return {};
}

cv::Mat Image::pixels() const {
  if (!d_) return {};
  // Holding the cache for the whole call lets the decoded pixels be put into it at the end, even
  // if its owner lets go meanwhile.
  const std::shared_ptr<ImageCache> cache = d_->cache.lock();
  if (cache) {
    // Comes before the file is looked at, so a picture whose pixels are cached still shows after
    // its file is gone. No lock is held while decoding: two threads that both miss will both
    // decode.
    if (auto cached = cache->get(d_->id)) return *cached;
  }
  cv::Mat m;
  if (!d_->file.empty()) {
    const std::string problem = this->problem();
    if (!problem.empty()) {
      logLine("%s; it is shown white", problem.c_str());
    } else if (auto bytes = readWholeFile(d_->file, kMaxPictureFileBytes)) {
      m = decode(*bytes, d_->format, d_->orientation);
      if (m.empty()) logLine("%s: the picture does not decode any more; it is shown white", d_->file.c_str());
    } else {
      logLine("%s: the picture cannot be read; it is shown white", d_->file.c_str());
    }
  } else if (d_->encoded) {
    m = decode(*d_->encoded, d_->format, d_->orientation);
  }
  if (m.empty()) {
    // A blank picture of the right size keeps callers safe; it is not kept,
    // so the picture is read again once its file is back.
    return cv::Mat(d_->height, d_->width, CV_8UC3, cv::Scalar(255, 255, 255));
  }
  if (cache) cache->put(d_->id, m);
  return m;
}

Bytes Image::jpegData(double quality) const {
  if (!d_) return {};
  int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 0, 100);
  std::vector<std::uint8_t> out;
  // Encodes from the pixels even when the picture is kept as a JPEG, since the quality asked for
  // may differ. A picture whose file is unreadable gives a white JPEG.
  if (!cv::imencode(".jpg", pixels(), out, {cv::IMWRITE_JPEG_QUALITY, q})) return {};
  return out;
}

Bytes Image::pngData() const {
  if (!d_) return {};
  // The kept bytes serve as they are if they are an upright PNG in memory; with another
  // orientation the pixels must be turned first.
  if (d_->format == ImageFormat::Png && d_->orientation == 1 && d_->encoded) return *d_->encoded;
  std::vector<std::uint8_t> out;
  if (!cv::imencode(".png", pixels(), out, {cv::IMWRITE_PNG_COMPRESSION, 3})) return {};
  return out;
}

Image Image::resized(int w, int h) const {
  if (!d_ || w <= 0 || h <= 0) return {};
  // The same size gives back the same picture, id included, with no decoding or new encoding.
  if (w == width() && h == height()) return *this;
  cv::Mat src = pixels();
  cv::Mat out;
  // Area averaging is used when neither side grows; 100 x 100 to 50 x 200 grows in height and so
  // takes the cubic filter.
  bool shrinking = w <= src.cols && h <= src.rows;
  cv::resize(src, out, cv::Size(w, h), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
  return fromPixels(out, d_->cache.lock());
}

Image Image::cropped(const cv::Rect& rect) const {
  if (!d_) return {};
  // A rectangle of 20 x 20 at (90, 70) in a 100 x 80 picture is cut to 10 x 10. One wholly outside
  // has no area and gives none.
  cv::Rect r = rect & cv::Rect(0, 0, width(), height());
  if (r.area() <= 0) return {};
  if (r.width == width() && r.height == height()) return *this;
  // Cloned because the part is a view into the full picture's buffer, which the cache may share.
  return fromPixels(pixels()(r).clone(), d_->cache.lock());
}

Image Image::flippedHorizontally() const {
  if (!d_) return {};
  cv::Mat out;
  cv::flip(pixels(), out, 1);
  return fromPixels(out, d_->cache.lock());
}

Image Image::limitSize(int n) const {
  if (!d_) return {};
  int w = static_cast<int>(width() * 1.0 + 0.1);
  int h = static_cast<int>(height() * 1.0 + 0.1);
  if (w > n && w >= h) {
    // 4000 x 3000 with n = 500 gives 375, lowered to 372. A 4000 x 10 strip gives 1, which drops
    // to 0, hence the minimum of 1 below.
    int h2 = (h * n) / w;
    h2 -= h2 % 4;
    return resized(n, std::max(h2, 1));
  }
  if (h > w && h > n) {
    int w2 = (w * n) / h;
    w2 -= w2 % 4;
    return resized(std::max(w2, 1), n);
  }
  return *this;
}

Image Image::resizeAndcrop(cv::Size canvasSize, const cv::Rect2d& dstRect, const cv::Rect& orgRect,
                           const cv::Scalar& fill) const {
  if (!d_ || canvasSize.width <= 0 || canvasSize.height <= 0) return {};
  if (static_cast<std::int64_t>(canvasSize.width) * canvasSize.height > kMaxPixels) return {};
  cv::Mat canvas(canvasSize, CV_8UC3, fill);
  cv::Rect src = orgRect & cv::Rect(0, 0, width(), height());
  // The area test also guards the divisions below: if the clipped part has an area, orgRect has a
  // width and height above zero.
  if (src.area() > 0 && dstRect.width > 0 && dstRect.height > 0) {
    // Where the clipped source lands, keeping the mapping of the full rectangle.
    double sx = dstRect.width / orgRect.width;
    double sy = dstRect.height / orgRect.height;
    // Clipping moves the start by the scaled amount cut off. With orgRect.x = -10 and width 100
    // drawn to x = 0 and width 200, sx is 2, src.x is 0 and dx is 20.
    double dx = dstRect.x + (src.x - orgRect.x) * sx;
    double dy = dstRect.y + (src.y - orgRect.y) * sy;
    cv::Mat part = pixels()(src);
    // Unscaled and on whole pixels, the part can be copied exactly, without interpolation blurring
    // it.
    bool integral = sx == 1.0 && sy == 1.0 && dx == std::floor(dx) && dy == std::floor(dy);
    if (integral) {
      cv::Rect to(static_cast<int>(dx), static_cast<int>(dy), part.cols, part.rows);
      // Clipped by hand because a Mat region must lie inside the Mat. With to.x = -5, vis.x is 0
      // and copying starts at column 5 of the part.
      cv::Rect vis = to & cv::Rect(0, 0, canvas.cols, canvas.rows);
      if (vis.area() > 0) {
        part(cv::Rect(vis.x - to.x, vis.y - to.y, vis.width, vis.height)).copyTo(canvas(vis));
      }
    } else {
      cv::Mat m = (cv::Mat_<double>(2, 3) << sx, 0, dx, 0, sy, dy);
      // The transparent border leaves canvas pixels that the part does not reach as they are,
      // which keeps the fill. The canvas must already have the size and type of the result, or
      // warpAffine would allocate a new one and lose it.
      cv::warpAffine(part, canvas, m, canvas.size(), cv::INTER_CUBIC, cv::BORDER_TRANSPARENT);
    }
  }
  return fromPixels(canvas, d_->cache.lock());
}

}  // namespace fyrnel
