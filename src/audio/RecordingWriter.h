#pragma once
// The voice recorder's file writer: microphone samples in, an AAC file in an
// M4A container out (44.1 kHz, 2 channels, high quality). Samples of any
// rate and channel count are converted on the way.
//
// The file is written as "<name>.part.m4a" beside the target and renamed
// into place by finish(), so an interrupted take never leaves a broken
// recording under the real name; a writer dropped without finish() removes
// its part file.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace fyrnel {

constexpr int kRecordingSampleRate = 44100;
constexpr int kRecordingChannels = 2;
constexpr int kRecordingBitRate = 192000;  // "high" encoder quality

class RecordingWriter {
 public:
  enum class SampleFormat { Int16, Int32, Float };

  // A writer for `file` taking interleaved samples of the given layout, or
  // none (with the reason in `error`) when the file or the encoder cannot be
  // set up.
  static std::unique_ptr<RecordingWriter> open(const std::filesystem::path& file, int inputRate,
                                               int inputChannels, SampleFormat format,
                                               std::string* error = nullptr);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Appends `frames` frames (frames x input channels samples); false once
  // encoding or writing failed (the take is then lost and finish() fails).
  bool write(const void* samples, std::size_t frames);
  // Input received so far, in seconds.
  double seconds() const;
  // Flushes the encoder, finishes the file and renames it into place.
  bool finish();
  // Drops the take and its part file.
  void abort();

  const std::filesystem::path& file() const;

 private:
  RecordingWriter();
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace fyrnel
