#pragma once
// Fixtures for the movie pipeline tests: a user interface that records what
// it was asked to show, and readers for the files the pipeline writes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/ExportUi.h"
#include "platform/AtomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fyrnel::test {

class RecordingUi : public ExportUi {
 public:
  void showProgress(const std::string& text, std::function<void()> cancelAction) override {
    events.push_back("show " + text);
    progressShown = true;
    ++blocked;
    cancel = std::move(cancelAction);
  }
  void setProgress(float fraction) override {
    fractions.push_back(fraction);
    if (onProgress) onProgress(fraction);
  }
  void hideProgress() override {
    events.push_back("hide");
    if (progressShown) --blocked;
    progressShown = false;
    cancel = nullptr;
  }
  void showAlert(const ExportAlert& alert) override { alerts.push_back(alert); }
  void exportCancelled() override { ++cancelled; }

  int renders() const {
    int n = 0;
    for (const auto& e : events) n += e == "show Rendering..." ? 1 : 0;
    return n;
  }

  std::vector<std::string> events;
  std::vector<float> fractions;
  std::vector<ExportAlert> alerts;
  std::function<void(float)> onProgress;
  std::function<void()> cancel;  // the shown indicator's Cancel
  bool progressShown = false;
  int blocked = 0;  // 1 while the indicator blocks the screen
  int cancelled = 0;
};

// Size and FNV-1a hash of every packet of the first stream of a kind, in file order.
inline std::vector<std::pair<int, std::uint32_t>> streamPackets(const std::filesystem::path& file,
                                                                AVMediaType kind) {
  std::vector<std::pair<int, std::uint32_t>> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  int s = av_find_best_stream(fmt, kind, -1, -1, nullptr, 0);
  AVPacket* pkt = av_packet_alloc();
  while (s >= 0 && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == s) {
      std::uint32_t h = 2166136261u;
      for (int i = 0; i < pkt->size; ++i) h = (h ^ pkt->data[i]) * 16777619u;
      out.emplace_back(pkt->size, h);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return out;
}

// Codec names of the file's streams, in stream order ("h264", "aac", ...).
inline std::vector<std::string> streamCodecs(const std::filesystem::path& file) {
  std::vector<std::string> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  for (unsigned i = 0; i < fmt->nb_streams; ++i) out.push_back(avcodec_get_name(fmt->streams[i]->codecpar->codec_id));
  avformat_close_input(&fmt);
  return out;
}

// Width and height from a GIF's logical screen descriptor.
inline std::pair<int, int> gifSize(const std::filesystem::path& gif) {
  auto bytes = readWholeFile(gif);
  if (!bytes || bytes->size() < 10 || std::string(bytes->begin(), bytes->begin() + 3) != "GIF") return {0, 0};
  return {(*bytes)[6] | (*bytes)[7] << 8, (*bytes)[8] | (*bytes)[9] << 8};
}

// The delays of the GIF's frames, in hundredths of a second (from each
// graphic control extension).
inline std::vector<int> gifDelays(const std::filesystem::path& gif) {
  std::vector<int> delays;
  auto bytes = readWholeFile(gif);
  if (!bytes) return delays;
  const auto& b = *bytes;
  for (std::size_t i = 0; i + 5 < b.size(); ++i) {
    if (b[i] == 0x21 && b[i + 1] == 0xf9 && b[i + 2] == 4) delays.push_back(b[i + 4] | b[i + 5] << 8);
  }
  return delays;
}

}  // namespace fyrnel::test
