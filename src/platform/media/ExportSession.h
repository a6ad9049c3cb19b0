#pragma once
// Export session: writes an asset (usually a composition) with its audio mix
// to an MP4, M4A, QuickTime, Matroska or WebM file. Audio is rendered through
// the mix and encoded as AAC (Opus at 48 kHz in WebM); video tracks are
// copied unchanged from their source streams (one unscaled segment per
// track; HEVC tagged hvc1 in MP4 and QuickTime). The moov atom goes first
// when an MP4 or QuickTime file is optimised for network use. The file is written under a temporary name and
// renamed into place, so a failed or cancelled export leaves nothing behind.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/Asset.h"
#include "platform/media/AudioMix.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

namespace fyrnel::media {

// Where an export stands, from waiting to done.
enum class ExportStatus : int { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

enum class ExportFileType { MPEG4, M4a, QuickTime, Matroska, WebM };

enum class ExportPreset { HighestQuality, AudioOnly };

class ExportSession : public std::enable_shared_from_this<ExportSession> {
 public:
  static std::shared_ptr<ExportSession> create(std::shared_ptr<const Asset> asset, ExportPreset preset);
  ~ExportSession() = default;
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  std::filesystem::path outputURL;
  ExportFileType outputFileType = ExportFileType::MPEG4;
  bool shouldOptimizeForNetworkUse = false;
  std::shared_ptr<const AudioMix> audioMix;
  std::optional<TimeRange> timeRange;

  // Runs the export on a thread of its own and calls `completion` there when
  // it ends (whatever the status). Call once.
  void exportAsynchronously(std::function<void()> completion);
  // Runs the export on the calling thread.
  void exportSynchronously();
  void cancelExport();

  ExportStatus status() const { return status_.load(); }
  float progress() const { return progress_.load(); }
  std::optional<MediaError> error() const;

 private:
  ExportSession(std::shared_ptr<const Asset> asset, ExportPreset preset);
  void run();
  bool write(const std::filesystem::path& tmp);
  void fail(const std::string& text);

  std::shared_ptr<const Asset> asset_;
  ExportPreset preset_;
  std::atomic<ExportStatus> status_{ExportStatus::Waiting};
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::optional<MediaError> error_;
};

}  // namespace fyrnel::media
