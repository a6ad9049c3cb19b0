#include "series/FaceQuality.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace fyrnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The landmarks of a head turned by yaw and pitch degrees, seen by a camera
// of focal length 640 from 600 mm: the pose points from a head shape a
// little unlike the one the measure assumes (real heads differ), the eyes
// as six-point outlines of the given openness, every other landmark on the
// nose tip.
mm turnedHead(double yawDegrees, double pitchDegrees, double openness = 0.3) {
  const double yaw = yawDegrees * kPi / 180, pitch = pitchDegrees * kPi / 180;
  const cv::Matx33d ry(std::cos(yaw), 0, -std::sin(yaw), 0, 1, 0, std::sin(yaw), 0, std::cos(yaw));
  const cv::Matx33d rx(1, 0, 0, 0, std::cos(pitch), std::sin(pitch), 0, -std::sin(pitch), std::cos(pitch));
  auto project = [&](cv::Point3d p) {
    const cv::Vec3d q = rx * (ry * cv::Vec3d(p.x, p.y, p.z)) + cv::Vec3d(0, 0, 600);
    return cv::Point2d(320 + 640 * q[0] / q[2], 240 + 640 * q[1] / q[2]);
  };
  mm m{};
  const cv::Point2d nose = project({0, 0, 0});
  for (int i = 0; i < 68; ++i) {
    m.x[i] = static_cast<float>(nose.x);
    m.y[i] = static_cast<float>(nose.y);
  }
  auto put = [&](int i, cv::Point3d p) {
    const cv::Point2d q = project(p);
    m.x[i] = static_cast<float>(q.x);
    m.y[i] = static_cast<float>(q.y);
  };
  put(8, {0, 66, 14});
  put(48, {-27, 30, 25});
  put(54, {27, 30, 25});
  // Eyes: outer corner, two upper, inner corner, two lower.
  for (int side = 0; side < 2; ++side) {
    const double s = side == 0 ? -1 : 1;
    const int first = side == 0 ? 36 : 42;
    const double outer = 45 * s, inner = 17 * s, h = openness * 28 / 2;
    const double a = outer + (inner - outer) / 3, b = outer + 2 * (inner - outer) / 3;
    const cv::Point3d pts[6] = {{outer, -33, 27}, {a, -33 - h, 24}, {b, -33 - h, 24},
                                {inner, -33, 24}, {b, -33 + h, 24}, {a, -33 + h, 24}};
    for (int k = 0; k < 6; ++k) put(first + (side == 0 ? k : (k + 3) % 6), pts[side == 0 ? k : k]);
  }
  // Points 36 and 45 are the outer corners the pose uses.
  put(36, {-45, -33, 27});
  put(45, {45, -33, 27});
  return m;
}

TEST(FaceQuality, HeadTurnIsMeasuredWithItsSign) {
  struct Row {
    double yaw, pitch;
  };
  for (const Row r : {Row{0, 0}, Row{25, 0}, Row{-25, 0}, Row{45, 0}, Row{0, 15}, Row{0, -15}, Row{20, 10}}) {
    const FaceQuality q = measureFaceQuality(turnedHead(r.yaw, r.pitch), cv::Mat());
    EXPECT_NEAR(q.yawDegrees, r.yaw, 6) << r.yaw << "," << r.pitch;
    EXPECT_NEAR(q.pitchDegrees, r.pitch, 6) << r.yaw << "," << r.pitch;
  }
}

TEST(FaceQuality, ShutEyesAndTurnedHeadsScoreLowerAndAreLeftOutOnlyWhenAsked) {
  cv::Mat gray(480, 640, CV_8UC1);
  cv::randu(gray, 0, 255);
  const FaceQuality frontal = measureFaceQuality(turnedHead(0, 0), gray);
  const FaceQuality shut = measureFaceQuality(turnedHead(0, 0, 0.05), gray);
  const FaceQuality turned = measureFaceQuality(turnedHead(40, 0), gray);
  EXPECT_GT(frontal.eyesOpen, 0.25);
  EXPECT_LT(shut.eyesOpen, 0.1);
  EXPECT_GT(frontal.score, shut.score);
  EXPECT_GT(frontal.score, turned.score);

  EXPECT_FALSE(qualityRejection(turned, {}).has_value()) << "no limits: nothing left out";
  EXPECT_TRUE(qualityRejection(turned, {30.0, std::nullopt}).has_value());
  EXPECT_FALSE(qualityRejection(frontal, {30.0, std::nullopt}).has_value());
  EXPECT_TRUE(qualityRejection(shut, {std::nullopt, 0.15}).has_value());
  EXPECT_FALSE(qualityRejection(shut, {std::nullopt, 0.03}).has_value()) << "the threshold is the user's";
}

TEST(FaceQuality, ABlurredPhotoIsLessSharpAtAnySize) {
  cv::Mat sharp(480, 640, CV_8UC1);
  cv::randu(sharp, 0, 255);
  cv::Mat blurred;
  cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 3);
  const mm face = turnedHead(0, 0);
  const FaceQuality a = measureFaceQuality(face, sharp), b = measureFaceQuality(face, blurred);
  EXPECT_GT(a.sharpness, 4 * b.sharpness);
  EXPECT_GT(a.score, b.score);

  // The same (well sampled) photo at twice the size measures about the same.
  cv::Mat fine;
  cv::GaussianBlur(sharp, fine, cv::Size(0, 0), 1.5);
  const FaceQuality small = measureFaceQuality(face, fine);
  cv::Mat bigSharp;
  cv::resize(fine, bigSharp, cv::Size(), 2, 2, cv::INTER_CUBIC);
  mm bigFace = face;
  for (int i = 0; i < 68; ++i) {
    bigFace.x[i] *= 2;
    bigFace.y[i] *= 2;
  }
  const FaceQuality big = measureFaceQuality(bigFace, bigSharp);
  EXPECT_NEAR(big.sharpness / small.sharpness, 1.0, 0.35);
  EXPECT_NEAR(big.eyeDistance, 2 * a.eyeDistance, 1e-3);
}

TEST(FaceQuality, DegeneratePointsGiveNoPoseAndNoCrash) {
  mm flat{};
  const FaceQuality q = measureFaceQuality(flat, cv::Mat());
  EXPECT_EQ(q.eyeDistance, 0);
  EXPECT_TRUE(std::isfinite(q.yawDegrees) && std::isfinite(q.pitchDegrees) && std::isfinite(q.score));
}

}  // namespace
}  // namespace fyrnel
