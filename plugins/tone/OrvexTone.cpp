// The tone output of the beep worker, loaded on the first tone (Lib.Plugins): Qt Multimedia
// and the sound server's client are mapped only once the program beeps.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <numbers>

// Sets up the multimedia back end; on the main thread, before the first tone asks it for the
// audio output.
extern "C" Q_DECL_EXPORT void OrvexTonePrepare() {
    QMediaDevices::defaultAudioOutput();
}

// One sine tone of Freq Hz for Duration ms on the default output, waited for in a local event
// loop; nothing without an audio device. Called on the beep thread.
extern "C" Q_DECL_EXPORT void OrvexTonePlay(std::uint32_t Freq, std::uint32_t Duration) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return;
    }
    const QAudioFormat format = device.preferredFormat();
    if (!format.isValid() || format.sampleRate() <= 0) {
        return;
    }
    const int rate = format.sampleRate();
    const int channels = format.channelCount();
    const qint64 frames = qint64(rate) * Duration / 1000;
    QByteArray data(frames * format.bytesPerFrame(), '\0');
    char* out = data.data();
    for (qint64 i = 0; i < frames; ++i) {
        const double v = 0.4 * std::sin(2 * std::numbers::pi * Freq * double(i) / rate);
        for (int c = 0; c < channels; ++c) {
            switch (format.sampleFormat()) {
                case QAudioFormat::UInt8:
                    *reinterpret_cast<quint8*>(out) = quint8(128 + v * 127);
                    break;
                case QAudioFormat::Int16:
                    *reinterpret_cast<qint16*>(out) = qint16(v * 32767);
                    break;
                case QAudioFormat::Int32:
                    *reinterpret_cast<qint32*>(out) = qint32(v * 2147483647.0);
                    break;
                case QAudioFormat::Float:
                    *reinterpret_cast<float*>(out) = float(v);
                    break;
                default:
                    return;
            }
            out += format.bytesPerSample();
        }
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop;
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&loop](QAudio::State State) {
        if (State == QAudio::IdleState || State == QAudio::StoppedState) {
            loop.quit();
        }
    });
    // However the device behaves, the beep thread is blocked only a little longer than the tone.
    QTimer::singleShot(int(Duration) + 500, &loop, &QEventLoop::quit);
    sink.start(&buffer);
    if (sink.error() == QAudio::NoError && sink.state() != QAudio::StoppedState) {
        loop.exec();
    }
    sink.stop();
}
