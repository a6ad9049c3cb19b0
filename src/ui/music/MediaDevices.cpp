/*
 * Both device queries select the backend before they ask Qt Multimedia for devices; a value
 * already in QT_MEDIA_BACKEND is kept.
 */
#include "music/MediaDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtGlobal>

namespace music {

void ensureMediaBackend() {
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool hasAudioOutput() {
  ensureMediaBackend();
  return !QMediaDevices::audioOutputs().isEmpty();
}

bool hasAudioInput() {
  ensureMediaBackend();
  return !QMediaDevices::audioInputs().isEmpty();
}

}  // namespace music
