// Writes the terminal's notification sounds: short, quiet tones, each kind
// of event with a shape of its own, so that a trader tells a profit from a
// loss or a price offer from a dealer's message without looking. Plain
// 16-bit PCM mono WAV files; the same program writes the same bytes.
//
//     soundgen <folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
// About -14 dBFS at the loudest sample: heard, never startling.
constexpr double kPeak = 0.2;
constexpr double kPi = 3.14159265358979323846;

// One struck note: a partial list over a fundamental, a soft attack and an
// exponential decay, faded to silence before it ends so that nothing clicks.
struct Note
{
    double start;     // seconds from the beginning of the sound
    double length;    // seconds
    double frequency; // Hz of the fundamental
    double decay;     // seconds for the level to fall to about a third
    std::vector<std::pair<double, double>> partials{{1.0, 1.0}}; // ratio, level
};

const std::vector<std::pair<double, double>> kWarm{{1.0, 1.0}, {2.0, 0.25}, {3.0, 0.08}};
// Inharmonic partials of a small bell.
const std::vector<std::pair<double, double>> kBell{{1.0, 1.0}, {2.76, 0.45}, {5.40, 0.2}, {8.93, 0.08}};
// Odd partials: a hollow, buzzy beep that stands apart from the round tones.
const std::vector<std::pair<double, double>> kBeep{{1.0, 1.0}, {3.0, 0.3}, {5.0, 0.12}};

std::vector<double> render(const std::vector<Note>& notes, double seconds)
{
    std::vector<double> mix(size_t(seconds * kRate), 0.0);
    const double attack = 0.006;
    const double release = 0.012;
    for (const Note& note : notes) {
        const size_t first = size_t(note.start * kRate);
        const size_t count = size_t(note.length * kRate);
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = double(i) / kRate;
            double level = std::exp(-t / note.decay);
            if (t < attack)
                level *= 0.5 - 0.5 * std::cos(kPi * t / attack);
            const double left = note.length - t;
            if (left < release)
                level *= 0.5 - 0.5 * std::cos(kPi * left / release);
            double sample = 0.0;
            for (const auto& partial : note.partials)
                sample += partial.second * std::sin(2.0 * kPi * note.frequency * partial.first * t);
            mix[first + i] += level * sample;
        }
    }
    double loudest = 0.0;
    for (double v : mix)
        loudest = std::max(loudest, std::fabs(v));
    if (loudest > 0.0)
        for (double& v : mix)
            v *= kPeak / loudest;
    return mix;
}

void put16(std::string& out, int value)
{
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

void put32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xff);
}

bool writeWav(const std::string& path, const std::vector<double>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string out;
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2); // bytes per second
    put16(out, 2);         // bytes per frame
    put16(out, 16);        // bits per sample
    out += "data";
    put32(out, dataBytes);
    for (double v : samples)
        put16(out, int(std::lround(v * 32767.0)));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

// Note frequencies (equal temperament, A4 = 440 Hz).
constexpr double E4 = 329.63, A4 = 440.00, C5 = 523.25, E5 = 659.25, G5 = 783.99, A5 = 880.00, C6 = 1046.50,
                 E6 = 1318.51;

struct Sound
{
    const char* name;
    double seconds;
    std::vector<Note> notes;
};

std::vector<Sound> sounds()
{
    return {
        // The session is up: a gentle rising arpeggio.
        {"startQuarne.wav", 0.55, {{0.00, 0.20, C5, 0.12, kWarm}, {0.12, 0.20, E5, 0.12, kWarm},
                                  {0.24, 0.31, G5, 0.14, kWarm}}},
        // The session is closed: a falling pair.
        {"logout.wav", 0.45, {{0.00, 0.20, G5, 0.10, kWarm}, {0.17, 0.28, C5, 0.12, kWarm}}},
        // A price is offered: one soft tone.
        {"GetPrice.wav", 0.30, {{0.00, 0.30, A5, 0.10, kWarm}}},
        // A deal is under way: a short neutral tick.
        {"Doing.wav", 0.08, {{0.00, 0.08, C6, 0.02, {{1.0, 1.0}}}}},
        // Profit: a rising pair, bright.
        {"ConfPlus.wav", 0.40, {{0.00, 0.14, E5, 0.08, kWarm}, {0.12, 0.28, A5, 0.12, kWarm}}},
        // Loss (and errors): a falling pair, low.
        {"ConfMinus.wav", 0.45, {{0.00, 0.16, A4, 0.10, kWarm}, {0.15, 0.30, E4, 0.14, kWarm}}},
        // A deal confirmed: two quick tones of one pitch.
        {"ConfDeal.wav", 0.32, {{0.00, 0.12, C6, 0.05, kWarm}, {0.15, 0.17, C6, 0.06, kWarm}}},
        // A dealer's message: a two-stroke bell chime.
        {"mail.wav", 0.58, {{0.00, 0.30, E6, 0.10, kBell}, {0.18, 0.40, C6, 0.14, kBell}}},
        // A drawing-tool alert: three hollow beeps, unlike every other sound.
        {"alert.wav", 0.36, {{0.00, 0.07, A5, 0.2, kBeep}, {0.13, 0.07, A5, 0.2, kBeep},
                             {0.26, 0.07, A5, 0.2, kBeep}}},
    };
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <folder>\n");
        return 2;
    }
    for (const Sound& sound : sounds()) {
        const std::string path = std::string(argv[1]) + "/" + sound.name;
        if (!writeWav(path, render(sound.notes, sound.seconds))) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
