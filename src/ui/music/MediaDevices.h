#pragma once
// Qt Multimedia set-up shared by the music screens.
//
// The media backend is FFmpeg (Qt's GStreamer backend needs plug-ins the
// application does not install); it must be chosen before Qt Multimedia is
// first used, so the application shell calls ensureMediaBackend() at start
// and every music screen calls it again before its first player (harmless
// once chosen).
//
// A missing device is a normal state: without an output the previews keep
// time silently, without an input nothing is recorded.
namespace music {

void ensureMediaBackend();
bool hasAudioOutput();
bool hasAudioInput();

}  // namespace music
