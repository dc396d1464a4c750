// The libav media reader. One demuxer, the video stream's decoder, and a
// scaler to BGRA at the stream's own size. At the end of the file the decoder
// is drained before the end is reported.
#include "platform/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace {

constexpr AVRational kHundredNanoseconds = {1, 10000000};

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool IsWebUrl(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

int64_t FrameDuration(const AVFrame* frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

class LibavMediaReader final : public MediaReader {
public:
    ~LibavMediaReader() override
    {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_format);
    }

    bool Open(const std::string& source, std::string& error) override
    {
        AVDictionary* options = nullptr;
        std::string url = source;
        if (IsWebUrl(source)) {
            av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        } else {
            url = "file:" + source;
            av_dict_set(&options, "protocol_whitelist", "file", 0);
        }
        const int opened = avformat_open_input(&m_format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) return Fail(error, opened);
        int rc = avformat_find_stream_info(m_format, nullptr);
        if (rc < 0) return Fail(error, rc);
        const AVCodec* codec = nullptr;
        m_video = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_video < 0) return Fail(error, m_video);
        m_hasAudio = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        AVStream* stream = m_format->streams[m_video];
        m_decoder = avcodec_alloc_context3(codec);
        if (!m_decoder) return Fail(error, AVERROR(ENOMEM));
        if ((rc = avcodec_parameters_to_context(m_decoder, stream->codecpar)) < 0) return Fail(error, rc);
        if ((rc = avcodec_open2(m_decoder, codec, nullptr)) < 0) return Fail(error, rc);
        m_timeBase = stream->time_base;
        m_frameRate = av_guess_frame_rate(m_format, stream, nullptr);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet) return Fail(error, AVERROR(ENOMEM));
        return true;
    }

    int32_t Width() const override { return m_decoder ? m_decoder->width : 0; }
    int32_t Height() const override { return m_decoder ? m_decoder->height : 0; }
    int64_t Duration() const override
    {
        if (!m_format || m_format->duration == AV_NOPTS_VALUE || m_format->duration < 0) return 0;
        return av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, kHundredNanoseconds);
    }
    bool CanSeek() const override
    {
        return m_format && m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL);
    }
    bool HasAudio() const override { return m_hasAudio; }

    MediaRead ReadFrame(MediaFrame& out) override
    {
        if (!m_decoder) return MediaRead::Failed;
        for (;;) {
            const int received = avcodec_receive_frame(m_decoder, m_frame);
            if (received == 0) {
                const bool converted = Convert(out);
                av_frame_unref(m_frame);
                return converted ? MediaRead::Frame : MediaRead::Failed;
            }
            if (received == AVERROR_EOF) return MediaRead::EndOfStream;
            if (received != AVERROR(EAGAIN)) return MediaRead::Failed;
            const int read = av_read_frame(m_format, m_packet);
            if (read == AVERROR_EOF) {
                if (avcodec_send_packet(m_decoder, nullptr) < 0) return MediaRead::EndOfStream;
                continue;
            }
            if (read < 0) return MediaRead::Failed;
            const bool video = m_packet->stream_index == m_video;
            const int sent = video ? avcodec_send_packet(m_decoder, m_packet) : 0;
            av_packet_unref(m_packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) return MediaRead::Failed;
        }
    }

    bool SeekTo(int64_t time) override
    {
        if (!m_format) return false;
        const int64_t target = av_rescale_q(time, kHundredNanoseconds, AVRational{1, AV_TIME_BASE});
        if (av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(m_decoder);
        return true;
    }

private:
    bool Fail(std::string& error, int code)
    {
        error = AvError(code);
        return false;
    }

    bool Convert(MediaFrame& out)
    {
        const int w = m_frame->width, h = m_frame->height;
        if (w <= 0 || h <= 0) return false;
        m_scaler = sws_getCachedContext(m_scaler, w, h, AVPixelFormat(m_frame->format), w, h, AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler) return false;
        out.stride = w * 4;
        out.pixels.resize(size_t(out.stride) * size_t(h));
        uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {out.stride, 0, 0, 0};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, h, planes, strides);
        int64_t pts = m_frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = m_frame->pts == AV_NOPTS_VALUE ? 0 : m_frame->pts;
        out.timestamp = av_rescale_q(pts, m_timeBase, kHundredNanoseconds);
        int64_t duration = FrameDuration(m_frame);
        if (duration > 0)
            out.duration = av_rescale_q(duration, m_timeBase, kHundredNanoseconds);
        else if (m_frameRate.num > 0 && m_frameRate.den > 0)
            out.duration = av_rescale_q(1, av_inv_q(m_frameRate), kHundredNanoseconds);
        else
            out.duration = 0;
        return true;
    }

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_video = -1;
    bool m_hasAudio = false;
    AVRational m_timeBase{1, 1};
    AVRational m_frameRate{0, 1};
};

// libav's own notices stay quiet; failures reach the caller as errors.
std::unique_ptr<MediaReader> MakeLibavReader()
{
    av_log_set_level(AV_LOG_ERROR);
    return std::make_unique<LibavMediaReader>();
}

MediaReaderMaker s_maker = MakeLibavReader;

} // namespace

std::unique_ptr<MediaReader> Media_CreateReader() { return s_maker(); }

void Media_SetReaderMaker(MediaReaderMaker maker) { s_maker = maker ? maker : MakeLibavReader; }
