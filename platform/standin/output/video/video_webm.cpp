// VP9 in WebM: libvpx's encoder, and the file's elements written here (see video.h). The
// clusters of coded pictures go into the file as they come; the sizes and the duration are put
// into their places at the end, and the index of the clusters (the cues) follows them.
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/standin/output/output_file.h"
#include "platform/standin/output/video/video.h"
#include "platform/standin/output/video/video_encoders.h"

namespace stand_in {

namespace {

// A key picture every two seconds, where a player can start; a cluster for each.
constexpr unsigned key_interval = 2 * video_frame_rate;
// Played unpaced (walk_gif): constant quality, 38 dB and more on every frame of the walk
// (against the picture doubled, in the video's own Y'CbCr), at libvpx's most thorough speed
// (the next one's file is a fifth larger for the same least quality), with pictures looked
// ahead at for hidden reference pictures.
constexpr unsigned quality_level = 40;
constexpr int thorough_speed = 0;
constexpr unsigned look_ahead = 25;
// While the walk goes on: libvpx's real-time way, at a fixed quantiser (its rate control there
// wants a bit rate, which a walk's pictures overshoot many times).
constexpr int real_time_speed = 7;
constexpr unsigned real_time_quantiser = 34;

// Element identities.
constexpr uint32_t id_ebml = 0x1A45DFA3, id_segment = 0x18538067, id_seek_head = 0x114D9B74,
                   id_seek = 0x4DBB, id_seek_id = 0x53AB, id_seek_position = 0x53AC,
                   id_info = 0x1549A966, id_tracks = 0x1654AE6B, id_tags = 0x1254C367,
                   id_cluster = 0x1F43B675, id_cues = 0x1C53BB6B, id_duration = 0x4489;

// EBML elements, built in memory.
struct Elements {
  std::string bytes;
  void id(uint32_t v) {
    int n = v >= 0x1000000 ? 4 : v >= 0x10000 ? 3 : v >= 0x100 ? 2 : 1;
    for (int i = n - 1; i >= 0; --i) bytes += static_cast<char>(v >> (8 * i));
  }
  // A size of 8 bytes, to be put in place later.
  size_t open(uint32_t element) {
    id(element);
    size_t at = bytes.size();
    bytes += '\x01';
    bytes.append(7, '\0');
    return at;
  }
  void close(size_t at) { put_size(bytes, at, bytes.size() - at - 8); }
  static void put_size(std::string& b, size_t at, uint64_t size) {
    b[at] = '\x01';
    for (int i = 0; i < 7; ++i)
      b[at + 1 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * (6 - i)));
  }
  void size(uint64_t n) {  // n < 2^56 - 1
    int len = 1;
    while (len < 8 && n >= (static_cast<uint64_t>(1) << (7 * len)) - 1) ++len;
    uint64_t v = n | static_cast<uint64_t>(1) << (7 * len);
    for (int i = len - 1; i >= 0; --i) bytes += static_cast<char>(v >> (8 * i));
  }
  void uint(uint32_t element, uint64_t v, int width = 0) {
    int n = 1;
    while (n < 8 && v >> (8 * n)) ++n;
    if (width > n) n = width;
    id(element);
    size(static_cast<uint64_t>(n));
    for (int i = n - 1; i >= 0; --i) bytes += static_cast<char>(v >> (8 * i));
  }
  void real(uint32_t element, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    id(element);
    size(8);
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>(bits >> (8 * i));
  }
  void text(uint32_t element, const std::string& s) {
    id(element);
    size(s.size());
    bytes += s;
  }
};

class WebmSink final : public VideoSink {
 public:
  WebmSink(std::string path, bool paced) : path_(std::move(path)), paced_(paced) {}
  ~WebmSink() override { abandon(); }

  bool begin(int width, int height, const std::string& comment) override {
    abandon();
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK)
      return failed("libvpx has no VP9 encoder");
    config.g_w = static_cast<unsigned>(width);
    config.g_h = static_cast<unsigned>(height);
    config.g_timebase = {1, video_frame_rate};
    config.g_threads = static_cast<unsigned>(encoder_threads(paced_));
    config.kf_max_dist = key_interval;
    if (paced_) {
      config.g_lag_in_frames = 0;  // each picture coded as it comes
      config.rc_end_usage = VPX_VBR;
      config.rc_min_quantizer = config.rc_max_quantizer = real_time_quantiser;
      config.rc_dropframe_thresh = 0;
    } else {
      config.g_lag_in_frames = look_ahead;
      config.rc_end_usage = VPX_Q;
    }
    if (vpx_codec_enc_init(&codec_, vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK)
      return failed("libvpx refused the settings");
    have_codec_ = true;
    vpx_codec_control(&codec_, VP8E_SET_CQ_LEVEL, quality_level);
    vpx_codec_control(&codec_, VP8E_SET_CPUUSED, paced_ ? real_time_speed : thorough_speed);
    if (!paced_) vpx_codec_control(&codec_, VP8E_SET_ENABLEAUTOALTREF, 1u);
    deadline_ = paced_ ? VPX_DL_REALTIME : VPX_DL_GOOD_QUALITY;
    vpx_codec_control(&codec_, VP9E_SET_ROW_MT, 1u);
    vpx_codec_control(&codec_, VP9E_SET_TILE_COLUMNS, 2);
    vpx_codec_control(&codec_, VP9E_SET_COLOR_SPACE, static_cast<int>(VPX_CS_BT_709));
    vpx_codec_control(&codec_, VP9E_SET_COLOR_RANGE, static_cast<int>(VPX_CR_STUDIO_RANGE));

    if (!file_.open(path_, &error, OutputFile::Writes::with_patches) || !file_.stream()) {
      if (error.empty()) error = "it cannot be written";
      return failed(error);
    }
    Elements e;
    size_t ebml = e.open(id_ebml);
    e.uint(0x4286, 1), e.uint(0x42F7, 1), e.uint(0x42F2, 4), e.uint(0x42F3, 8);
    e.text(0x4282, "webm"), e.uint(0x4287, 4), e.uint(0x4285, 2);
    e.close(ebml);
    segment_at_ = e.open(id_segment);
    segment_data_ = e.bytes.size();
    // Where the other top elements are: filled in at the end (8-byte places).
    size_t seek_head = e.open(id_seek_head);
    for (uint32_t element : {id_info, id_tracks, id_tags, id_cues}) {
      size_t seek = e.open(id_seek);
      e.uint(id_seek_id, element, 4);
      seek_places_.push_back(e.bytes.size());
      e.uint(id_seek_position, 0, 8);
      e.close(seek);
    }
    e.close(seek_head);
    place_of_.push_back(e.bytes.size() - segment_data_);
    size_t info = e.open(id_info);
    e.uint(0x2AD7B1, 1000000);  // timestamps in milliseconds
    duration_at_ = e.bytes.size();
    e.real(id_duration, 0);
    e.text(0x4D80, "korvath");
    e.text(0x5741, "korvath");
    e.close(info);
    place_of_.push_back(e.bytes.size() - segment_data_);
    size_t tracks = e.open(id_tracks);
    size_t entry = e.open(0xAE);
    e.uint(0xD7, 1), e.uint(0x73C5, 1), e.uint(0x83, 1), e.uint(0x9C, 0);
    e.text(0x86, "V_VP9");
    size_t video = e.open(0xE0);
    e.uint(0xB0, static_cast<uint64_t>(width)), e.uint(0xBA, static_cast<uint64_t>(height));
    size_t colour = e.open(0x55B0);  // BT.709, limited range
    e.uint(0x55B1, 1), e.uint(0x55B9, 1), e.uint(0x55BA, 1), e.uint(0x55BB, 1);
    e.close(colour);
    e.close(video);
    e.close(entry);
    e.close(tracks);
    place_of_.push_back(e.bytes.size() - segment_data_);
    size_t tags = e.open(id_tags);
    size_t tag = e.open(0x7373);
    size_t targets = e.open(0x63C0);
    e.close(targets);
    size_t simple = e.open(0x67C8);
    e.text(0x45A3, "COMMENT"), e.text(0x4487, comment);
    e.close(simple);
    e.close(tag);
    e.close(tags);
    head_ = e.bytes;
    at_ = 0;
    return write(head_.data(), head_.size());
  }

  bool frame(const VideoImage& image) override {
    vpx_image_t picture;
    vpx_img_wrap(&picture, VPX_IMG_FMT_I420, static_cast<unsigned>(image.width),
                 static_cast<unsigned>(image.height), 1, const_cast<uint8_t*>(image.y.data()));
    picture.planes[VPX_PLANE_U] = const_cast<uint8_t*>(image.cb.data());
    picture.planes[VPX_PLANE_V] = const_cast<uint8_t*>(image.cr.data());
    picture.stride[VPX_PLANE_Y] = image.width;
    picture.stride[VPX_PLANE_U] = picture.stride[VPX_PLANE_V] = image.width / 2;
    if (vpx_codec_encode(&codec_, &picture, static_cast<vpx_codec_pts_t>(frames_), 1, 0,
                         deadline_) != VPX_CODEC_OK)
      return failed(std::string("libvpx could not encode a picture: ") + vpx_codec_error(&codec_));
    ++frames_;
    return take_packets();
  }

  bool end() override {
    if (vpx_codec_encode(&codec_, nullptr, -1, 1, 0, deadline_) != VPX_CODEC_OK || !take_packets())
      return failed(error.empty() ? "libvpx could not finish" : error);
    if (cues_.empty()) return failed("no picture was coded");
    if (!close_cluster()) return false;
    // The index of the clusters, then every size and place in its place.
    uint64_t cues_place = at_ - segment_data_;
    Elements c;
    size_t cues = c.open(id_cues);
    for (const auto& [time, place] : cues_) {
      size_t point = c.open(0xBB);
      c.uint(0xB3, time);
      size_t positions = c.open(0xB7);
      c.uint(0xF7, 1), c.uint(0xF1, place);
      c.close(positions);
      c.close(point);
    }
    c.close(cues);
    if (!write(c.bytes.data(), c.bytes.size())) return failed(error);
    place_of_.push_back(cues_place);
    std::string& h = head_;
    Elements::put_size(h, segment_at_, at_ - segment_data_);
    for (size_t i = 0; i < seek_places_.size(); ++i) {
      size_t value = seek_places_[i] + 3;  // after the element's identity and its size
      for (int k = 0; k < 8; ++k)
        h[value + static_cast<size_t>(k)] = static_cast<char>(place_of_[i] >> (8 * (7 - k)));
    }
    double duration_ms = static_cast<double>(frames_) * 1000.0 / video_frame_rate;
    uint64_t bits;
    std::memcpy(&bits, &duration_ms, 8);
    for (int k = 0; k < 8; ++k)
      h[duration_at_ + 3 + static_cast<size_t>(k)] = static_cast<char>(bits >> (8 * (7 - k)));
    std::FILE* f = file_.stream();
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), f) != h.size())
      return failed(std::strerror(errno ? errno : EIO));
    release_codec();
    if (!file_.commit(&error)) return failed(error);
    return true;
  }

  void abandon() override {
    release_codec();
    file_.abandon();
    head_.clear();
    seek_places_.clear();
    place_of_.clear();
    cues_.clear();
    cluster_.bytes.clear();
    frames_ = 0;
    in_cluster_ = false;
  }

 private:
  bool failed(const std::string& why) {
    error = why;
    abandon();
    return false;
  }

  void release_codec() {
    if (have_codec_) vpx_codec_destroy(&codec_);
    have_codec_ = false;
  }

  bool write(const void* data, size_t n) {
    std::FILE* f = file_.stream();
    if (!f || std::fwrite(data, 1, n, f) != n) {
      error = std::strerror(errno ? errno : EIO);
      return false;
    }
    at_ += n;
    return true;
  }

  bool take_packets() {
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec_, &iter)) {
      if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      uint64_t time = static_cast<uint64_t>(packet->data.frame.pts) * 1000 / video_frame_rate;
      bool key = packet->data.frame.flags & VPX_FRAME_IS_KEY;
      // A cluster begins at each key picture, and before its times outgrow 16 bits.
      if (key || !in_cluster_ || time - cluster_time_ > 30000) {
        if (!close_cluster()) return false;
        cluster_time_ = time;
        in_cluster_ = true;
        cluster_.bytes.clear();
        cluster_at_ = cluster_.open(id_cluster);
        cluster_.uint(0xE7, time);
        cues_.emplace_back(time, at_ - segment_data_);
      }
      cluster_.id(0xA3);  // a simple block
      cluster_.size(4 + packet->data.frame.sz);
      int16_t relative = static_cast<int16_t>(time - cluster_time_);
      cluster_.bytes += static_cast<char>(0x81);  // track 1
      cluster_.bytes += static_cast<char>(static_cast<uint16_t>(relative) >> 8),
          cluster_.bytes += static_cast<char>(relative & 0xFF);
      cluster_.bytes += static_cast<char>(key ? 0x80 : 0);
      cluster_.bytes.append(static_cast<const char*>(packet->data.frame.buf),
                            packet->data.frame.sz);
    }
    return true;
  }

  bool close_cluster() {
    if (!in_cluster_) return true;
    in_cluster_ = false;
    cluster_.close(cluster_at_);
    if (!write(cluster_.bytes.data(), cluster_.bytes.size())) return failed(error);
    cluster_.bytes.clear();
    return true;
  }

  std::string path_;
  bool paced_;
  OutputFile file_;
  vpx_codec_ctx_t codec_{};
  bool have_codec_ = false;
  std::string head_;  // everything before the first cluster, written again at the end
  size_t segment_at_ = 0, segment_data_ = 0, duration_at_ = 0;
  std::vector<size_t> seek_places_;  // where each seek's place is in head_
  std::vector<uint64_t> place_of_;   // info, tracks, tags, cues: from the segment's data
  std::vector<std::pair<uint64_t, uint64_t>> cues_;  // time, cluster's place
  Elements cluster_;
  size_t cluster_at_ = 0;
  bool in_cluster_ = false;
  uint64_t cluster_time_ = 0;
  uint64_t at_ = 0;  // bytes written so far: where the next goes
  uint64_t frames_ = 0;
  unsigned long deadline_ = VPX_DL_GOOD_QUALITY;
};

}  // namespace

std::unique_ptr<VideoSink> make_webm_sink(const std::string& path, bool paced) {
  return std::make_unique<WebmSink>(path, paced);
}

}  // namespace stand_in
