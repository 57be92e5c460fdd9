// The movie decoder module (FfmpegModule.h): the only code that calls FFmpeg to play a clip.
// It links nothing of the engine, so it reports through the log function it is given.
#include "engine/video/VideoDecoder.h"
#include "engine/video/ffmpeg/AvError.h"
#include "engine/video/ffmpeg/FfmpegModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace eng {
namespace {

// Decodes one video stream with FFmpeg. Open must succeed before anything else is called, since
// the other methods use the contexts it creates without checking them. Next takes frames out of
// the codec and calls Feed when it needs more input; CopyRGBA then converts the frame held in
// _frame, which stays there until the following Next.
class FfmpegDecoder : public VideoDecoder {
public:
    FfmpegDecoder(std::string file, VideoModuleLog log) : _file(std::move(file)), _log(log) {}
    // Also runs after an Open that stopped halfway: these FFmpeg calls accept members that are
    // still null.
    ~FfmpegDecoder() override {
        sws_freeContext(_scaler);
        av_packet_free(&_packet);
        av_frame_free(&_frame);
        avcodec_free_context(&_codec);
        avformat_close_input(&_format);
    }

    bool Open() {
        int rc = avformat_open_input(&_format, _file.c_str(), nullptr, nullptr);
        if (rc < 0) return Fail("cannot open", rc);
        // Reads some packets ahead, for files whose header alone does not describe the streams.
        if ((rc = avformat_find_stream_info(_format, nullptr)) < 0)
            return Fail("cannot read the streams of", rc);
        const AVCodec* decoder = nullptr;
        // Returns the stream's index or a negative error code, and picks the matching decoder as
        // well.
        _stream = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (_stream < 0) return Fail("no video stream in", _stream);
        AVStream* st = _format->streams[_stream];
        _codec = avcodec_alloc_context3(decoder);
        if (!_codec) return Fail("no decoder for", AVERROR(ENOMEM));
        if ((rc = avcodec_parameters_to_context(_codec, st->codecpar)) < 0 ||
            (rc = avcodec_open2(_codec, decoder, nullptr)) < 0)
            return Fail("cannot decode", rc);
        if (_codec->width <= 0 || _codec->height <= 0) return Fail("no picture size in");
        _frame = av_frame_alloc();
        _packet = av_packet_alloc();
        if (!_frame || !_packet) return Fail("out of memory for", AVERROR(ENOMEM));
        _timeBase = av_q2d(st->time_base);
        AVRational rate = av_guess_frame_rate(_format, st, nullptr);
        // An unknown rate comes back with a zero numerator, and the default of 1/30 s stays. A
        // rate of 25/1 gives 0.04 s.
        if (rate.num > 0 && rate.den > 0) _frameDuration = av_q2d(av_inv_q(rate));
        return true;
    }

    int width() const override { return _frame->width > 0 ? _frame->width : _codec->width; }
    int height() const override { return _frame->height > 0 ? _frame->height : _codec->height; }
    double frameDuration() const override { return _frameDuration; }
    double frameTime() const override { return _frameTime; }

    bool Next() override {
        for (;;) {
            // Asks for a frame before feeding, because one packet may yield several frames, or
            // none until later packets arrive. EAGAIN means the codec wants more input.
            int rc = avcodec_receive_frame(_codec, _frame);
            if (rc == 0) break;
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return Fail("cannot decode", rc);
            if (_draining || !Feed()) return false;
        }
        std::int64_t pts = _frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            // A frame without a timestamp is placed one frame duration after the previous one.
            _frameTime += _frameDuration;
        } else {
            if (_firstPts == AV_NOPTS_VALUE) _firstPts = pts;
            // Counted from the first timestamp, so a stream that does not begin at 0 still starts
            // at 0 s: with a time base of 1/1000 and a first timestamp of 40, timestamp 80 gives
            // 0.04 s.
            _frameTime = static_cast<double>(pts - _firstPts) * _timeBase;
        }
        return true;
    }

    bool CopyRGBA(std::vector<std::uint8_t>& out) override {
        AVFrame* f = _frame;
        if (f->width <= 0 || f->height <= 0) return false;
        // Reuses the scaler while size and pixel format stay the same, and replaces it when the
        // stream changes either.
        _scaler = sws_getCachedContext(_scaler, f->width, f->height,
                                       static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!_scaler) return Fail("cannot convert the pictures of");
        // Tightly packed rows: 1280 x 720 takes 3,686,400 bytes. The cast makes the product a
        // size_t, so it is not computed in int.
        out.resize(static_cast<std::size_t>(f->width) * f->height * 4);
        std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {f->width * 4, 0, 0, 0};
        sws_scale(_scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
        return true;
    }

    bool Rewind() override {
        AVStream* st = _format->streams[_stream];
        std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // The start is in the stream's own time base, as the seek expects when given a stream
        // index. The backward flag lands on a key frame at or before it, from which decoding can
        // begin.
        int rc = av_seek_frame(_format, _stream, start, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) return Fail("cannot rewind", rc);
        // Drops frames left from before the seek and takes the codec out of draining; without it a
        // codec that reached the end would accept no more packets. _firstPts is kept, so times
        // count from the same zero in each round.
        avcodec_flush_buffers(_codec);
        _draining = false;
        _frameTime = 0;
        return true;
    }

private:
    // Returns false so that callers can log and leave in one statement. FFmpeg's own text is added
    // only for negative codes.
    bool Fail(const std::string& what, int code = 0) {
        _log("Video: " + what + " " + _file + (code < 0 ? ": " + AvErrorText(code) : ""));
        return false;
    }

    // Gives the decoder the stream's next packet, or tells it the file has ended.
    bool Feed() {
        // Packets of other streams, such as sound, are read and dropped until one of ours turns
        // up.
        for (;;) {
            int rc = av_read_frame(_format, _packet);
            if (rc < 0) {
                if (rc != AVERROR_EOF) Fail("cannot read", rc);
                // A read error is logged and then handled like the end of the file, so frames
                // already in the codec still come out.
                _draining = true;
                // A null packet starts draining: the codec hands out the frames it held back, then
                // reports AVERROR_EOF.
                avcodec_send_packet(_codec, nullptr);
                return true;
            }
            bool ours = _packet->stream_index == _stream;
            if (ours) rc = avcodec_send_packet(_codec, _packet);
            // Each packet read must be released before the next read; the codec keeps its own
            // reference to what it was sent.
            av_packet_unref(_packet);
            if (ours) return rc >= 0 || rc == AVERROR(EAGAIN) || Fail("cannot decode", rc);
        }
    }

    std::string _file;
    VideoModuleLog _log;
    AVFormatContext* _format = nullptr;
    AVCodecContext* _codec = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _packet = nullptr;
    SwsContext* _scaler = nullptr;
    int _stream = -1;
    double _timeBase = 0;
    double _frameDuration = 1.0 / 30;
    std::int64_t _firstPts = AV_NOPTS_VALUE;
    double _frameTime = 0;
    bool _draining = false; // the whole file has gone to the decoder
};

} // namespace

} // namespace eng

// Entry point with C linkage, so it can be looked up by its plain name. On success the caller owns
// the returned decoder; on failure it is destroyed here and null is returned, the reason having
// gone to the log function. The file name must not be null, since it is copied into a std::string.
extern "C" REEFDASH_VIDEO_MODULE_EXPORT eng::VideoDecoder*
reefdash_video_open(const char* file, eng::VideoModuleLog log) {
    av_log_set_level(AV_LOG_FATAL); // failures are reported through the engine's log
    auto decoder = std::make_unique<eng::FfmpegDecoder>(file, log);
    return decoder->Open() ? decoder.release() : nullptr;
}
