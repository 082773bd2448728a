// The encoders of a program that records video (see video.h): linked only into the programs,
// which register them as they start (video_encoders.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/standin/output/video/video.h"

namespace stand_in {

// H.264 in MP4 (x264), VP9 in WebM (libvpx). paced: the walk goes on at its pace meanwhile, so
// the encoder takes its fast way; unpaced (walk_gif), its thorough one.
std::unique_ptr<VideoSink> make_mp4_sink(const std::string& path, bool paced);
std::unique_ptr<VideoSink> make_webm_sink(const std::string& path, bool paced);
std::unique_ptr<VideoSink> make_video_sink(const std::string& path, VideoFormat format, bool paced);

// The threads an encoder may use (encoder_threads.cpp): while the walk goes on it keeps one
// core to itself.
int encoder_threads(bool paced);

}  // namespace stand_in
