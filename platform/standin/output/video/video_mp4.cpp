// H.264 in MP4: x264's encoder, and the file's boxes written here (see video.h). The coded
// pictures go into the media data as they come; the index of them (the movie box) follows at
// the end, when their sizes and places are known.
#include <stdint.h>  // before x264.h, which needs it
#include <x264.h>

#include <algorithm>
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

// The media's time unit: a frame at 60 a second is 256 of them.
constexpr uint32_t frame_ticks = 256;
constexpr uint32_t media_timescale = video_frame_rate * frame_ticks;
constexpr uint32_t movie_timescale = 1000;
// A key picture every two seconds, where a player can start.
constexpr int key_interval = 2 * video_frame_rate;
// Constant quality: 38 dB and more on every frame of the walk (against the picture doubled, in
// the video's own Y'CbCr), a fifth of the GIF and less.
constexpr float quality = 25;

// Big-endian boxes, built in memory.
struct Boxes {
  std::string bytes;
  void u8(uint32_t v) { bytes += static_cast<char>(v & 0xFF); }
  void u16(uint32_t v) { u8(v >> 8), u8(v); }
  void u32(uint32_t v) { u16(v >> 16), u16(v); }
  void u64(uint64_t v) { u32(static_cast<uint32_t>(v >> 32)), u32(static_cast<uint32_t>(v)); }
  void text(const char* s, size_t n) { bytes.append(s, n); }
  void zeros(size_t n) { bytes.append(n, '\0'); }
  // A box is opened with its type and closed with its size in place.
  size_t open(const char type[4]) {
    size_t at = bytes.size();
    u32(0);
    text(type, 4);
    return at;
  }
  size_t open_full(const char type[4], uint32_t version_and_flags) {
    size_t at = open(type);
    u32(version_and_flags);
    return at;
  }
  void close(size_t at) {
    uint32_t size = static_cast<uint32_t>(bytes.size() - at);
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
  }
};

// A coded picture in the media data: its place, its size, and its times in frames (decoding
// order is the file's order; the picture shows at `shown`).
struct Sample {
  uint64_t offset = 0;
  uint32_t size = 0;
  int64_t shown = 0;
  bool key = false;
};

class Mp4Sink final : public VideoSink {
 public:
  Mp4Sink(std::string path, bool paced) : path_(std::move(path)), paced_(paced) {}
  ~Mp4Sink() override { abandon(); }

  bool begin(int width, int height, const std::string& comment) override {
    abandon();
    width_ = width;
    height_ = height;
    comment_ = comment;
    x264_param_t p;
    // While the walk goes on, the fast way, so that the walk keeps its pace; played unpaced
    // (walk_gif), a thorough one, for a smaller file of the same quality.
    if (x264_param_default_preset(&p, paced_ ? "veryfast" : "slower", "psnr") != 0)
      return failed("x264 has no such preset");
    p.i_log_level = X264_LOG_NONE;
    p.i_threads = encoder_threads(paced_);
    p.i_width = width;
    p.i_height = height;
    p.i_csp = X264_CSP_I420;
    p.i_fps_num = video_frame_rate;
    p.i_fps_den = 1;
    p.i_timebase_num = 1;
    p.i_timebase_den = video_frame_rate;
    p.b_vfr_input = 0;
    p.i_keyint_max = key_interval;
    p.rc.i_rc_method = X264_RC_CRF;
    p.rc.f_rf_constant = quality;
    // Sharp pixels: the deblocking filter softened.
    p.i_deblocking_filter_alphac0 = p.i_deblocking_filter_beta = -3;
    // What the numbers mean: BT.709 in the limited range (video.h).
    p.vui.b_fullrange = 0;
    p.vui.i_colorprim = p.vui.i_transfer = p.vui.i_colmatrix = 1;
    // NAL units with their lengths in front, as the file carries them; the parameter sets once,
    // in the index.
    p.b_annexb = 0;
    p.b_repeat_headers = 0;
    if (x264_param_apply_profile(&p, "high") != 0) return failed("x264 refused the profile");
    encoder_ = x264_encoder_open(&p);
    if (!encoder_) return failed("x264 refused the settings");
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(encoder_, &nals, &count) < 0)
      return failed("x264 gave no parameter sets");
    for (int i = 0; i < count; ++i) {
      // Past the 4-byte length.
      const uint8_t* at = nals[i].p_payload + 4;
      size_t length = static_cast<size_t>(nals[i].i_payload) - 4;
      if (nals[i].i_type == NAL_SPS) sps_.assign(at, at + length);
      if (nals[i].i_type == NAL_PPS) pps_.assign(at, at + length);
    }
    if (sps_.size() < 4 || pps_.empty()) return failed("x264 gave no parameter sets");

    if (!file_.open(path_, &error, OutputFile::Writes::with_patches) || !file_.stream()) {
      if (error.empty()) error = "it cannot be written";
      return failed(error);
    }
    Boxes head;
    size_t ftyp = head.open("ftyp");
    head.text("isom", 4);
    head.u32(512);
    head.text("isomiso2avc1mp41", 16);
    head.close(ftyp);
    // The media data's size is 64 bits wide, put in at the end.
    mdat_at_ = head.bytes.size();
    head.u32(1);
    head.text("mdat", 4);
    head.u64(0);
    at_ = 0;
    return write(head.bytes.data(), head.bytes.size());
  }

  bool frame(const VideoImage& image) override {
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    in.img.plane[0] = const_cast<uint8_t*>(image.y.data());
    in.img.plane[1] = const_cast<uint8_t*>(image.cb.data());
    in.img.plane[2] = const_cast<uint8_t*>(image.cr.data());
    in.img.i_stride[0] = image.width;
    in.img.i_stride[1] = in.img.i_stride[2] = image.width / 2;
    in.i_pts = frames_++;
    return encode(&in);
  }

  bool end() override {
    while (encoder_ && x264_encoder_delayed_frames(encoder_) > 0)
      if (!encode(nullptr)) return false;
    if (samples_.empty() || samples_.size() != static_cast<size_t>(frames_))
      return failed("x264 lost pictures");
    std::string moov = movie_box();
    std::FILE* f = file_.stream();
    // The media data's size, then the index after it.
    Boxes size;
    size.u64(at_ - mdat_at_);
    if (std::fseek(f, static_cast<long>(mdat_at_ + 8), SEEK_SET) != 0 ||
        std::fwrite(size.bytes.data(), 1, 8, f) != 8 || std::fseek(f, 0, SEEK_END) != 0 ||
        std::fwrite(moov.data(), 1, moov.size(), f) != moov.size())
      return failed(std::strerror(errno ? errno : EIO));
    release_encoder();
    if (!file_.commit(&error)) return failed(error);
    return true;
  }

  void abandon() override {
    release_encoder();
    file_.abandon();
    samples_.clear();
    sps_.clear();
    pps_.clear();
    frames_ = 0;
  }

 private:
  bool failed(const std::string& why) {
    error = why;
    abandon();
    return false;
  }

  void release_encoder() {
    if (encoder_) x264_encoder_close(encoder_);
    encoder_ = nullptr;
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

  // One picture in (none: the ones held back), whatever comes out into the media data. The
  // coded picture's NAL units lie one after the other, each with its length in front.
  bool encode(x264_picture_t* in) {
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    int bytes = x264_encoder_encode(encoder_, &nals, &count, in, &out);
    if (bytes < 0) return failed("x264 could not encode a picture");
    if (bytes == 0) return true;
    Sample s;
    s.offset = at_;
    s.size = static_cast<uint32_t>(bytes);
    s.shown = out.i_pts;
    s.key = out.b_keyframe;
    if (!write(nals[0].p_payload, static_cast<size_t>(bytes))) return failed(error);
    samples_.push_back(s);
    return true;
  }

  std::string movie_box() const {
    uint64_t frames = samples_.size();
    uint64_t media_duration = frames * frame_ticks;
    // Sample i is decoded at frame i and shown `delay` frames after its own time, so that no
    // picture shows before it is decoded; the edit list takes the delay off again.
    int64_t delay = 0;
    for (size_t i = 0; i < samples_.size(); ++i)
      delay = std::max(delay, static_cast<int64_t>(i) - samples_[i].shown);
    uint64_t movie_duration = (frames * movie_timescale + video_frame_rate / 2) / video_frame_rate;
    bool wide = samples_.back().offset > 0xFFFFFFFFull;

    Boxes b;
    size_t moov = b.open("moov");
    size_t mvhd = b.open_full("mvhd", 0);
    b.u32(0), b.u32(0);  // made, changed
    b.u32(movie_timescale);
    b.u32(static_cast<uint32_t>(movie_duration));
    b.u32(0x00010000), b.u16(0x0100), b.zeros(10);  // rate, volume
    matrix(b);
    b.zeros(24);
    b.u32(2);  // the next track's number
    b.close(mvhd);

    size_t trak = b.open("trak");
    size_t tkhd = b.open_full("tkhd", 3);  // enabled, in the movie
    b.u32(0), b.u32(0);
    b.u32(1);  // the track's number
    b.u32(0);
    b.u32(static_cast<uint32_t>(movie_duration));
    b.zeros(8), b.u16(0), b.u16(0), b.u16(0), b.u16(0);
    matrix(b);
    b.u32(static_cast<uint32_t>(width_) << 16), b.u32(static_cast<uint32_t>(height_) << 16);
    b.close(tkhd);
    size_t edts = b.open("edts");
    size_t elst = b.open_full("elst", 0);
    b.u32(1);
    b.u32(static_cast<uint32_t>(movie_duration));
    b.u32(static_cast<uint32_t>(delay * frame_ticks));
    b.u32(0x00010000);
    b.close(elst);
    b.close(edts);

    size_t mdia = b.open("mdia");
    size_t mdhd = b.open_full("mdhd", 0);
    b.u32(0), b.u32(0);
    b.u32(media_timescale);
    b.u32(static_cast<uint32_t>(media_duration));
    b.u16(0x55C4);  // language: undetermined
    b.u16(0);
    b.close(mdhd);
    size_t hdlr = b.open_full("hdlr", 0);
    b.u32(0);
    b.text("vide", 4);
    b.zeros(12);
    b.text("korvath walk", 13);
    b.close(hdlr);

    size_t minf = b.open("minf");
    size_t vmhd = b.open_full("vmhd", 1);
    b.zeros(8);
    b.close(vmhd);
    size_t dinf = b.open("dinf");
    size_t dref = b.open_full("dref", 0);
    b.u32(1);
    size_t url = b.open_full("url ", 1);  // the data is in this file
    b.close(url);
    b.close(dref);
    b.close(dinf);

    size_t stbl = b.open("stbl");
    size_t stsd = b.open_full("stsd", 0);
    b.u32(1);
    size_t avc1 = b.open("avc1");
    b.zeros(6), b.u16(1);  // the data reference
    b.zeros(16);
    b.u16(static_cast<uint16_t>(width_)), b.u16(static_cast<uint16_t>(height_));
    b.u32(0x00480000), b.u32(0x00480000);  // 72 dpi
    b.u32(0), b.u16(1);                    // one picture a sample
    b.zeros(32);                           // no compressor name
    b.u16(0x18), b.u16(0xFFFF);
    size_t avcc = b.open("avcC");
    b.u8(1), b.u8(sps_[1]), b.u8(sps_[2]), b.u8(sps_[3]);
    b.u8(0xFF);  // lengths of 4 bytes
    b.u8(0xE1), b.u16(static_cast<uint32_t>(sps_.size()));
    b.text(reinterpret_cast<const char*>(sps_.data()), sps_.size());
    b.u8(1), b.u16(static_cast<uint32_t>(pps_.size()));
    b.text(reinterpret_cast<const char*>(pps_.data()), pps_.size());
    b.close(avcc);
    size_t colr = b.open("colr");
    b.text("nclx", 4);
    b.u16(1), b.u16(1), b.u16(1), b.u8(0);  // BT.709, limited range
    b.close(colr);
    b.close(avc1);
    b.close(stsd);

    // Every sample a frame long; then when each shows, as runs of the same offset.
    size_t stts = b.open_full("stts", 0);
    b.u32(1), b.u32(static_cast<uint32_t>(frames)), b.u32(frame_ticks);
    b.close(stts);
    size_t ctts = b.open_full("ctts", 0);
    size_t count_at = b.bytes.size();
    b.u32(0);
    uint32_t runs = 0;
    auto offset = [&](size_t i) { return samples_[i].shown + delay - static_cast<int64_t>(i); };
    for (size_t i = 0; i < samples_.size();) {
      size_t j = i;
      while (j < samples_.size() && offset(j) == offset(i)) ++j;
      b.u32(static_cast<uint32_t>(j - i));
      b.u32(static_cast<uint32_t>(offset(i) * frame_ticks));
      ++runs;
      i = j;
    }
    for (int k = 0; k < 4; ++k)
      b.bytes[count_at + static_cast<size_t>(k)] = static_cast<char>(runs >> (24 - 8 * k));
    b.close(ctts);
    size_t stss = b.open_full("stss", 0);
    uint32_t keys = 0;
    for (const Sample& s : samples_) keys += s.key;
    b.u32(keys);
    for (size_t i = 0; i < samples_.size(); ++i)
      if (samples_[i].key) b.u32(static_cast<uint32_t>(i + 1));
    b.close(stss);
    size_t stsc = b.open_full("stsc", 0);  // one sample a chunk
    b.u32(1), b.u32(1), b.u32(1), b.u32(1);
    b.close(stsc);
    size_t stsz = b.open_full("stsz", 0);
    b.u32(0), b.u32(static_cast<uint32_t>(samples_.size()));
    for (const Sample& s : samples_) b.u32(s.size);
    b.close(stsz);
    size_t stco = b.open_full(wide ? "co64" : "stco", 0);
    b.u32(static_cast<uint32_t>(samples_.size()));
    for (const Sample& s : samples_) {
      if (wide)
        b.u64(s.offset);
      else
        b.u32(static_cast<uint32_t>(s.offset));
    }
    b.close(stco);
    b.close(stbl);
    b.close(minf);
    b.close(mdia);
    b.close(trak);

    // The comment, where players read one.
    size_t udta = b.open("udta");
    size_t cmt = b.open("\251cmt");  // 0xA9 (octal, so that the "c" is not read as a digit)
    b.u16(static_cast<uint32_t>(comment_.size())), b.u16(0x55C4);
    b.text(comment_.data(), comment_.size());
    b.close(cmt);
    b.close(udta);
    b.close(moov);
    return b.bytes;
  }

  static void matrix(Boxes& b) {
    const uint32_t unity[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : unity) b.u32(v);
  }

  std::string path_;
  bool paced_;
  OutputFile file_;
  x264_t* encoder_ = nullptr;
  int width_ = 0, height_ = 0;
  std::string comment_;
  uint64_t mdat_at_ = 0;  // where the media data's box begins
  uint64_t at_ = 0;       // bytes written so far: where the next goes
  int64_t frames_ = 0;
  std::vector<Sample> samples_;
  std::vector<uint8_t> sps_, pps_;
};

}  // namespace

std::unique_ptr<VideoSink> make_mp4_sink(const std::string& path, bool paced) {
  return std::make_unique<Mp4Sink>(path, paced);
}

}  // namespace stand_in
