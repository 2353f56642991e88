/*
 * Compares two time scales of one recording: the clock drawn in the picture and the beeps heard in
 * the sound. MeasureBeepOffsets joins them: it reads the clock out of the frames, finds the tone's
 * starts in the decoded samples, places each beep on the picture's time scale and takes the start
 * nearest to it. The other tone functions examine the sound alone, by its strength in short
 * windows or by how far neighbouring samples stray from a sine. No state is kept between calls.
 */
#include "recorder_av_sync.h"

#include <algorithm>
#include <cmath>

namespace pictarra::media_probe {

namespace {

constexpr int kBits = 24;
constexpr int kColumns = 8;
constexpr int kCell = 40;

// For an even count this is the upper of the two middle values, so 1, 2, 3, 4 gives 3. The list
// must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The strength of `frequency` in samples [begin, begin + length) (Goertzel).
double ToneStrength(const std::vector<float> &x, size_t begin, size_t length, double frequency,
                    int rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (size_t i = begin; i < begin + length; ++i) {
        const double s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push the sum slightly below zero, hence the max. Dividing by the length makes
    // windows of different sizes comparable: a sine of amplitude A gives about A/2.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / double(length);
}

} // namespace

std::optional<uint32_t> ReadSceneClock(const QImage &frame, QPoint origin)
{
    uint32_t value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // Bit 10 lies in column 2 of row 1, so its centre is at origin + (100, 60).
        const QPoint centre = origin +
            QPoint((bit % kColumns) * kCell + kCell / 2, (bit / kColumns) * kCell + kCell / 2);
        if (!frame.rect().contains(centre)) {
            return std::nullopt;
        }
        const int grey = qGray(frame.pixel(centre));
        if (grey > 96 && grey < 160) {
            return std::nullopt; // neither black nor white: not the scene
        }
        if (grey >= 160) {
            value |= 1u << bit;
        }
    }
    return value;
}

std::vector<double> ParseBeepTimes(const QByteArray &output)
{
    std::vector<double> beeps;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("beep ")) {
            beeps.push_back(line.mid(5).toDouble());
        }
    }
    return beeps;
}

std::vector<double> ToneOnsets(const DecodedAudio &audio, double frequency)
{
    // At 48000 Hz this is 96 samples, with a hop of 24 or 0.5 ms. The rate must be at least 2000,
    // or the hop becomes 0 and the loop below does not advance.
    const size_t window = size_t(audio.sampleRate / 500); // 2 ms
    const size_t hop = window / 4;
    if (audio.left.size() < window) {
        return {};
    }
    std::vector<double> strength;
    for (size_t i = 0; i + window <= audio.left.size(); i += hop) {
        strength.push_back(ToneStrength(audio.left, i, window, frequency, audio.sampleRate));
    }
    const double full = *std::max_element(strength.begin(), strength.end());
    std::vector<double> onsets;
    if (full <= 0) {
        return onsets;
    }
    const double half = full / 2;
    double last = -1e9;
    // An onset needs a weaker window before it, so a tone already sounding in the first window
    // gives none.
    for (size_t k = 1; k < strength.size(); ++k) {
        if (strength[k - 1] < half && strength[k] >= half) {
            // Half the window covered by the tone: its start is in the window's middle.
            const double fraction = (half - strength[k - 1]) / (strength[k] - strength[k - 1]);
            // With a hop of 24 and a window of 96, a crossing halfway between windows 100 and 101
            // gives 100.5 * 24 + 48 = 2460 samples, or 51.25 ms at 48000 Hz.
            const double sample = (double(k - 1) + fraction) * double(hop) + double(window) / 2;
            const double time = audio.startTime + sample / audio.sampleRate;
            if (time - last > 0.5) {
                onsets.push_back(time);
                last = time;
            }
        }
    }
    return onsets;
}

std::vector<std::pair<double, double>> ToneStretches(const DecodedAudio &audio, double frequency)
{
    const size_t window = size_t(audio.sampleRate / 500); // 2 ms
    const size_t hop = window / 4;
    std::vector<std::pair<size_t, double>> strength; // (first sample, strength)
    for (size_t i = 0; i + window <= audio.left.size(); i += hop) {
        strength.emplace_back(i, ToneStrength(audio.left, i, window, frequency, audio.sampleRate));
    }
    double full = 0;
    for (const auto &[at, value] : strength) {
        full = std::max(full, value);
    }
    std::vector<std::pair<double, double>> stretches;
    if (full <= 0) {
        return stretches;
    }
    bool sounding = false;
    for (const auto &[at, value] : strength) {
        if (value >= full / 2 && !sounding) {
            // A stretch runs from the start of its first strong window to the end of its last, so
            // each edge can lie about half a window outside the tone.
            stretches.emplace_back(audio.TimeOf(at), audio.TimeOf(at + window));
        }
        sounding = value >= full / 2;
        if (sounding) {
            stretches.back().second = audio.TimeOf(at + window);
        }
    }
    return stretches;
}

std::vector<double> ToneGaps(const DecodedAudio &audio, double frequency, double from, double to)
{
    const size_t piece = size_t(audio.sampleRate / 50);
    std::vector<std::pair<double, double>> levels; // (time, strength)
    for (double t = from; t + 0.02 <= to; t += 0.02) {
        const double first = (t - audio.startTime) * audio.sampleRate;
        // Pieces not wholly inside the sound are left out, so they are not reported as gaps. The
        // sign is tested first because a negative value must not be cast to size_t.
        if (first < 0 || size_t(first) + piece > audio.left.size()) {
            continue;
        }
        levels.emplace_back(
            t, ToneStrength(audio.left, size_t(first), piece, frequency, audio.sampleRate));
    }
    std::vector<double> gaps;
    if (levels.empty()) {
        return gaps;
    }
    std::vector<double> strengths;
    for (const auto &[time, strength] : levels) {
        strengths.push_back(strength);
    }
    // A few gaps do not lower the median; it stays a fair measure while the tone sounds in more
    // than half of the pieces.
    const double usual = Median(strengths);
    for (const auto &[time, strength] : levels) {
        if (strength < usual / 2) {
            gaps.push_back(time);
        }
    }
    return gaps;
}

int CountToneJumps(const DecodedAudio &audio, double frequency, double from, double to,
                   const std::vector<std::pair<double, double>> &skip)
{
    // Keeps the index between 1 and size - 1, so that i - 1 and i + 1 in the loop stay inside the
    // samples. The sound needs at least two samples, as clamp requires ordered bounds.
    const auto index = [&](double time) {
        return size_t(std::clamp((time - audio.startTime) * audio.sampleRate, 1.0,
                                 double(audio.left.size()) - 1.0));
    };
    const size_t begin = index(from);
    const size_t end = index(to);
    if (end <= begin + 1) {
        return 0;
    }
    // A clean tone satisfies x[n+1] + x[n-1] = 2 cos(w) x[n]; what is left over is noise of the
    // encoding, or a jump.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / audio.sampleRate);
    double energy = 0;
    for (size_t i = begin; i < end; ++i) {
        energy += double(audio.left[i]) * audio.left[i];
    }
    const double amplitude = std::sqrt(2.0 * energy / double(end - begin));
    const double limit = 0.05 * amplitude;
    int jumps = 0;
    double last = -1e9;
    for (size_t i = begin; i + 1 < end; ++i) {
        const double time = audio.TimeOf(i);
        const bool skipped = std::any_of(skip.begin(), skip.end(), [&](const auto &range) {
            return time >= range.first && time < range.second;
        });
        if (skipped) {
            continue;
        }
        const double rest = audio.left[i + 1] + audio.left[i - 1] - coefficient * audio.left[i];
        // A step of 0.1 in a tone of amplitude 1 leaves a rest of about 0.1, above the limit of
        // 0.05. It disturbs the next sample's rest too, which the 10 ms pause keeps from counting
        // again.
        if (std::abs(rest) > limit && time - last > 0.010) {
            ++jumps;
            last = time;
        }
    }
    return jumps;
}

std::vector<BeepOffset> MeasureBeepOffsets(const std::string &path, QPoint origin,
                                           const std::vector<double> &beepsMs)
{
    // (file time, the clock the picture shows)
    std::vector<std::pair<double, double>> shown;
    ForEachVideoFrame(path, [&](double time, const QImage &frame) {
        if (const auto clock = ReadSceneClock(frame, origin)) {
            shown.emplace_back(time, double(*clock));
        }
        return true;
    });
    const auto audio = DecodeAudioSamples(path);
    std::vector<BeepOffset> offsets;
    if (shown.empty() || !audio) {
        return offsets;
    }
    const std::vector<double> onsets = ToneOnsets(*audio, kSceneBeepFrequency);
    // The clock has 24 bits and starts over at 16777216 ms, so a beep at 16778216 ms is looked for
    // at 1000.
    const auto wrap = [](double ms) { return std::fmod(ms, double(1u << kBits)); };
    for (const double beep : beepsMs) {
        // The picture's own time scale near the beep: paused stretches move it.
        std::vector<double> origins;
        for (const auto &[time, clock] : shown) {
            if (std::abs(clock - wrap(beep)) < 1000.0) {
                origins.push_back(clock - time * 1000.0);
            }
        }
        // Too few frames show a clock within a second of this beep, as when the recording was
        // paused around it.
        if (origins.size() < 3) {
            continue;
        }
        // A frame never shows a later clock than when it was grabbed, but it may show an earlier
        // one when the scene waited for the CPU: the latest origin is the truest, once readings
        // far from the rest are left out.
        const double middle = Median(origins);
        double latest = middle;
        for (const double origin : origins) {
            if (origin < middle + 20.0) {
                latest = std::max(latest, origin);
            }
        }
        // With a beep at 5000 ms and a latest origin of 3000 ms, the picture shows the beep at 2.0
        // s of the file.
        const double videoTime = (wrap(beep) - latest) / 1000.0;
        // A beep cut off by the end of the file has no clear start in the sound.
        if (videoTime > audio->TimeOf(audio->left.size()) - 0.15) {
            continue;
        }
        const auto nearest = std::min_element(onsets.begin(), onsets.end(), [&](double a, double b) {
            return std::abs(a - videoTime) < std::abs(b - videoTime);
        });
        // min_element returns end() when there are no onsets at all. An onset 0.3 s or more away
        // is not taken for this beep, which is then left out.
        if (nearest != onsets.end() && std::abs(*nearest - videoTime) < 0.3) {
            offsets.push_back({ beep, videoTime, *nearest });
        }
    }
    return offsets;
}

} // namespace pictarra::media_probe
