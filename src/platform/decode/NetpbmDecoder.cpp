// Netpbm grey and colour pictures: PGM (P2, P5) and PPM (P3, P6), 8 or 16
// bits per sample, samples scaled from their maximum value to 0..255.
#include <algorithm>
#include <cctype>

#include <opencv2/imgproc.hpp>

#include "platform/decode/Decoders.h"
#include "platform/decode/Layouts.h"

namespace fyrnel::decode {
namespace {

// Reads numbers after whitespace and # comments.
struct Numbers {
  Span d;
  std::size_t p = 0;
  // Returns the next number and leaves p on the first byte after its last digit, so a caller can
  // check what ended it: from "7x" it gives 7 with p at the x. End of data, or a byte that is not
  // a digit (a minus sign, say), gives nullopt.
  std::optional<std::uint64_t> next() {
    for (;;) {
      while (p < d.size() && std::isspace(d[p])) ++p;
      // The line break itself is left for the whitespace loop, and the outer loop goes round again
      // because several comments may follow each other.
      if (p < d.size() && d[p] == '#') {
        while (p < d.size() && d[p] != '\n' && d[p] != '\r') ++p;
        continue;
      }
      break;
    }
    if (p >= d.size() || !std::isdigit(d[p])) return std::nullopt;
    std::uint64_t v = 0;
    while (p < d.size() && std::isdigit(d[p])) {
      v = v * 10 + (d[p++] - '0');
      // Tested after each digit, so v is at most 2^32 before the next multiplication and a long
      // run of digits ends in nullopt instead of wrapping round.
      if (v > (std::uint64_t{1} << 32)) return std::nullopt;
    }
    return v;
  }
};

}  // namespace

std::optional<NetpbmLayout> netpbmLayout(Span d) {
  if (d.size() < 3 || d[0] != 'P' || !(d[1] == '2' || d[1] == '3' || d[1] == '5' || d[1] == '6') ||
      !std::isspace(d[2])) {
    return std::nullopt;
  }
  NetpbmLayout n;
  n.text = d[1] == '2' || d[1] == '3';
  n.channels = d[1] == '3' || d[1] == '6' ? 3 : 1;
  Numbers numbers{d, 2};
  const auto w = numbers.next(), h = numbers.next(), max = numbers.next();
  // With both sides at most 2^30, width * height * 3 channels * 2 bytes stays below 2^63, so the
  // 64-bit products below cannot overflow.
  if (!w || !h || !max || *w == 0 || *h == 0 || *w > (1u << 30) || *h > (1u << 30) || *max == 0 || *max > 65535) {
    return n;  // a Netpbm file whose header cannot be read: width 0
  }
  n.width = static_cast<int>(*w);
  n.height = static_cast<int>(*h);
  n.maxValue = static_cast<int>(*max);
  if (numbers.p >= d.size() || !std::isspace(d[numbers.p])) return n;
  // Exactly one byte is skipped, since in the binary formats the first sample may itself have the
  // value of a space or line break.
  n.pixels = numbers.p + 1;  // one whitespace byte ends the header
  const std::uint64_t samples = *w * *h * static_cast<std::uint64_t>(n.channels);
  if (!n.text) {
    const std::uint64_t bytes = samples * (n.maxValue > 255 ? 2 : 1);
    // The subtraction cannot wrap: the check above puts n.pixels at d.size() at most. A 2x2 P6
    // with maximum 1023 needs 2 * 2 * 3 * 2 = 24 bytes.
    n.complete = bytes <= d.size() - n.pixels;
    return n;
  }
  // Written-out samples have no fixed length, so they are parsed once here just to count them;
  // numbers beyond the expected count are ignored.
  Numbers rest{d, n.pixels};
  std::uint64_t count = 0;
  while (count < samples && rest.next()) ++count;
  n.complete = count == samples;
  return n;
}

cv::Mat netpbm(Span data, std::int64_t maxPixels) {
  const std::optional<NetpbmLayout> layout = netpbmLayout(data);
  // The binary branch below reads data[p] without a bounds check and relies on complete being
  // true.
  if (!layout || !layout->complete || !fits(layout->width, layout->height, maxPixels)) return {};
  const NetpbmLayout& n = *layout;
  cv::Mat out(n.height, n.width, CV_8UC(n.channels));
  const bool wide = n.maxValue > 255;
  Numbers numbers{data, n.pixels};
  std::size_t p = n.pixels;
  for (int y = 0; y < n.height; ++y) {
    std::uint8_t* o = out.ptr<std::uint8_t>(y);
    for (int i = 0; i < n.width * n.channels; ++i) {
      std::uint64_t v = 0;
      if (n.text) {
        v = numbers.next().value_or(0);
      } else {
        v = wide ? (data[p] << 8 | data[p + 1]) : data[p];
        p += wide ? 2 : 1;
      }
      // A sample above the maximum would scale past 255 and wrap in the cast: 200 with maximum 100
      // would give 510, stored as 254.
      v = std::min<std::uint64_t>(v, static_cast<std::uint64_t>(n.maxValue));
      // Adding half the maximum rounds to nearest: 50 of 100 becomes (12750 + 50) / 100 = 128.
      o[i] = static_cast<std::uint8_t>((v * 255 + n.maxValue / 2) / static_cast<std::uint64_t>(n.maxValue));
    }
  }
  if (n.channels == 3) cv::cvtColor(out, out, cv::COLOR_RGB2BGR);
  return out;
}

}  // namespace fyrnel::decode
