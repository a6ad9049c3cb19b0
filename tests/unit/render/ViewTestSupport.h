#pragma once
// Fixtures for the morph player: synthetic faces, a hand-driven tick and
// clock, a present hook and a delegate that record what happened.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <opencv2/core.hpp>

#include "render/GLTestSupport.h"
#include "render/MorphPlayer.h"

namespace fyrnel::test {

// A face whose crop picture is the given BGR picture and whose mesh covers
// the whole crop with two triangles.
inline FaceRef makeFace(const cv::Mat& bgr, float keep, float trans) {
  auto f = std::make_shared<FaceItem>();
  if (!bgr.empty()) f->cropImage = Image::fromPixels(bgr);
  f->width = bgr.cols;
  f->height = bgr.rows;
  f->cropMesh = fullSquareMesh();
  f->keepTime = keep;
  f->transformTime = trans;
  return f;
}

inline FaceRef solidFace(cv::Vec3b bgr, float keep, float trans) {
  return makeFace(cv::Mat(16, 16, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2])), keep, trans);
}

class ManualTicker : public FrameTicker {
 public:
  struct State {
    bool running = false;
    double interval = 0;
    std::function<void()> tick;
  };
  explicit ManualTicker(std::shared_ptr<State> s) : s_(std::move(s)) {}
  void start(double interval, std::function<void()> tick) override {
    s_->running = true;
    s_->interval = interval;
    s_->tick = std::move(tick);
  }
  void stop() override {
    s_->running = false;
    s_->tick = nullptr;
  }

 private:
  std::shared_ptr<State> s_;
};

// Records the centre pixel (RGBA) of every presented frame.
class RecordingHook : public PresentHook {
 public:
  void present(const FrameBufferObject& view) override {
    std::uint8_t px[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<GLint>(view.width / 2), static_cast<GLint>(view.height / 2), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, px);
    frames.push_back(cv::Vec4b(px[0], px[1], px[2], px[3]));
  }
  std::vector<cv::Vec4b> frames;
};

class RecordingDelegate : public GLDelegate {
 public:
  void tapped() override { events.push_back("tapped"); }
  void notifyPosition(float f) override {
    events.push_back("position");
    positions.push_back(f);
  }
  void notifyEnd() override { events.push_back("end"); }
  std::vector<std::string> events;
  std::vector<float> positions;
};

}  // namespace fyrnel::test
