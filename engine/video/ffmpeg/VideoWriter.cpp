/*
 * Turns RGBA pictures into a VP8 WebM file through FFmpeg. Create checks the arguments and has
 * Setup open the encoder and the file and write the header; WriteFrame then converts each picture
 * to YUV 4:2:0 and passes it to Encode, which moves finished packets into the file. Finish drains
 * the encoder, writes the trailer and closes the file. A failure goes through Fail, whose cleared
 * `ok` makes later WriteFrame calls return false.
 */
#include "engine/video/ffmpeg/VideoWriter.h"

#include "engine/core/Log.h"
#include "engine/video/ffmpeg/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <string>

namespace eng {

struct VideoWriter::Impl {
    std::string file;
    int width = 0, height = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::int64_t nextPts = 0;
    bool headerWritten = false;
    bool finished = false;
    bool ok = true;

    // Also cleans up after a Setup that stopped halfway, since the FFmpeg free calls accept null.
    // The output is closed before its format context, which does not close it; `stream` belongs to
    // that context and is not freed here.
    ~Impl() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool Fail(const std::string& what, int code = 0) {
        Log::Error("Video: " + what + " " + file + (code < 0 ? ": " + AvErrorText(code) : ""));
        ok = false;
        return false;
    }

    bool Setup(int fps) {
        int rc = avformat_alloc_output_context2(&format, nullptr, "webm", file.c_str());
        if (rc < 0 || !format) return Fail("cannot make", rc);
        // The clip is made at build time: the same frames must give the same bytes, so no
        // random segment id and no library version strings in the file.
        format->flags |= AVFMT_FLAG_BITEXACT;
        const AVCodec* encoder = avcodec_find_encoder_by_name("libvpx");
        if (!encoder) return Fail("no VP8 encoder for");
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!stream || !codec || !frame || !packet) return Fail("out of memory for");
        codec->width = width;
        codec->height = height;
        codec->time_base = {1, fps};
        codec->framerate = {fps, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = fps;
        // About one bit for every eight pixels, with a floor for small pictures: 640x360 at 30 fps
        // gives 864,000 bits a second, while 160x90 would give 54,000 and gets 200,000. The 64-bit
        // product keeps large sizes from overflowing.
        codec->bit_rate = std::max<std::int64_t>(200'000, std::int64_t{width} * height * fps / 8);
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // Encoder options and flags have to be set before avcodec_open2, which reads them.
        av_opt_set(codec->priv_data, "deadline", "good", 0);
        av_opt_set(codec->priv_data, "cpu-used", "4", 0);
        if ((rc = avcodec_open2(codec, encoder, nullptr)) < 0) return Fail("cannot encode", rc);
        if ((rc = avcodec_parameters_from_context(stream->codecpar, codec)) < 0)
            return Fail("cannot describe", rc);
        // Only a request: writing the header may replace it with the container's own unit, so
        // Encode rescales the timestamps.
        stream->time_base = codec->time_base;
        if ((rc = avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail("cannot write", rc);
        if ((rc = avformat_write_header(format, nullptr)) < 0) return Fail("cannot write", rc);
        headerWritten = true;
        frame->format = codec->pix_fmt;
        frame->width = width;
        frame->height = height;
        if ((rc = av_frame_get_buffer(frame, 0)) < 0) return Fail("out of memory for", rc);
        scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
        return scaler || Fail("cannot convert the pictures of");
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    bool Encode(const AVFrame* f) {
        int rc = avcodec_send_frame(codec, f);
        if (rc < 0) return Fail("cannot encode", rc);
        // A frame may yield no packet or several. The write takes over the packet's reference and
        // leaves it blank, so the loop can reuse it.
        while ((rc = avcodec_receive_packet(codec, packet)) == 0) {
            // From frame counts to the stream's unit: at 30 fps, frame 3 becomes 100 in WebM's
            // milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return Fail("cannot write", rc);
        }
        // EAGAIN means the encoder wants another frame, EOF that it is drained; both are normal
        // ends of the loop.
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || Fail("cannot encode", rc);
    }
};

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

VideoWriter::~VideoWriter() {
    Finish();
}

std::unique_ptr<VideoWriter> VideoWriter::Create(const std::filesystem::path& file, int width,
                                                 int height, int framesPerSecond) {
    auto impl = std::make_unique<Impl>();
    impl->file = file.string();
    impl->width = width;
    impl->height = height;
    // 4:2:0 colour planes have half the width and height, so 640x360 carries 320x180 of colour.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0) {
        impl->Fail("needs an even picture size and a frame rate for");
        return nullptr;
    }
    if (!impl->Setup(framesPerSecond)) return nullptr;
    return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(impl)));
}

bool VideoWriter::WriteFrame(const std::uint8_t* rgba) {
    Impl& w = *_impl;
    if (w.finished || !w.ok) return false;
    // The encoder may still hold the previous picture's buffer; this gives the frame one of its
    // own before it is overwritten.
    int rc = av_frame_make_writable(w.frame);
    if (rc < 0) return w.Fail("out of memory for", rc);
    const std::uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
    int srcStride[4] = {w.width * 4, 0, 0, 0};
    sws_scale(w.scaler, src, srcStride, 0, w.height, w.frame->data, w.frame->linesize);
    w.frame->pts = w.nextPts++;
    return w.Encode(w.frame);
}

bool VideoWriter::Finish() {
    Impl& w = *_impl;
    if (w.finished) return w.ok;
    // Set first, so a second call, such as the destructor's, just returns the result.
    w.finished = true;
    if (w.ok) w.Encode(nullptr);
    // The trailer is written even after a failed frame, but only once a header exists.
    if (w.headerWritten) {
        int rc = av_write_trailer(w.format);
        if (rc < 0) w.Fail("cannot finish", rc);
    }
    if (w.format->pb) avio_closep(&w.format->pb);
    return w.ok;
}

} // namespace eng
