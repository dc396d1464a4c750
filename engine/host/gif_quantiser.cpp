// NeuQuant learning and the green-index search. Learning runs 100 cycles over
// count / factor samples taken with a prime step, so every part of the image is
// visited; alpha and the neighbourhood radius shrink after every cycle.
#include "host/gif_quantiser.h"

#include <cmath>

namespace {

constexpr int32_t kSpecials = 3;
constexpr int32_t kCycles = 100;
constexpr double kInitAlpha = 1024.0;
constexpr double kInitRadius = 2048.0;
constexpr double kRadiusShift = 64.0;
constexpr double kRadiusDecrease = 30.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;

int32_t ClampChannel(double v)
{
    const int32_t c = int32_t(v + 0.5);
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

int32_t NeighbourRadius(double radius)
{
    const int32_t rad = int32_t(radius / kRadiusShift);
    return rad < 2 ? 0 : rad;
}

} // namespace

NeuQuant::NeuQuant(const uint8_t* rgb, int32_t count, int32_t samplingFactor)
    : m_pixels(rgb), m_count(count), m_factor(samplingFactor < 1 ? 1 : samplingFactor)
{
    for (int32_t i = 0; i < kNeurons; ++i) {
        const double grey = i < kSpecials ? 0.0 : (i - kSpecials) * 255.0 / (kNeurons - kSpecials);
        m_network[i][0] = m_network[i][1] = m_network[i][2] = grey;
        m_freq[i] = 1.0 / kNeurons;
        m_bias[i] = 0.0;
    }
    for (int c = 0; c < 3; ++c) m_network[1][c] = 255.0;
    if (count > 0) {
        m_network[2][0] = rgb[2];
        m_network[2][1] = rgb[1];
        m_network[2][2] = rgb[0];
    }
}

int32_t NeuQuant::Contest(double b, double g, double r)
{
    for (int32_t i = 0; i < kSpecials; ++i)
        if (m_network[i][0] == b && m_network[i][1] == g && m_network[i][2] == r) return i;
    double bestd = 1e30, bestBiasd = 1e30;
    int32_t best = -1, bestBias = -1;
    for (int32_t i = kSpecials; i < kNeurons; ++i) {
        const double* n = m_network[i];
        const double dist = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
        if (dist < bestd) {
            bestd = dist;
            best = i;
        }
        const double biasDist = dist - m_bias[i];
        if (biasDist < bestBiasd) {
            bestBiasd = biasDist;
            bestBias = i;
        }
        m_freq[i] -= kBeta * m_freq[i];
        m_bias[i] += kBetaGamma * m_freq[i];
    }
    m_freq[best] += kBeta;
    m_bias[best] -= kBetaGamma;
    return bestBias;
}

void NeuQuant::MoveSingle(double alpha, int32_t i, double b, double g, double r)
{
    double* n = m_network[i];
    n[0] -= alpha * (n[0] - b);
    n[1] -= alpha * (n[1] - g);
    n[2] -= alpha * (n[2] - r);
}

void NeuQuant::MoveNeighbours(double alpha, int32_t rad, int32_t i, double b, double g, double r)
{
    const int32_t lo = i - rad < kSpecials - 1 ? kSpecials - 1 : i - rad;
    const int32_t hi = i + rad > kNeurons ? kNeurons : i + rad;
    const double rad2 = double(rad) * rad;
    int32_t j = i + 1, k = i - 1, d = 1;
    while (j < hi || k > lo) {
        const double a = alpha * (rad2 - double(d) * d) / rad2;
        ++d;
        if (j < hi) MoveSingle(a, j++, b, g, r);
        if (k > lo) MoveSingle(a, k--, b, g, r);
    }
}

void NeuQuant::Learn()
{
    if (m_count <= 0) return;
    const int32_t samples = m_count / m_factor;
    const double alphaDecrease = 30.0 + (m_factor - 1) / 3;
    int32_t delta = samples / kCycles;
    if (delta == 0) delta = 1;
    int32_t step = 503;
    for (int32_t prime : {499, 491, 487, 503})
        if (m_count % prime != 0) {
            step = prime;
            break;
        }
    double alpha = kInitAlpha;
    double radius = kInitRadius;
    int32_t rad = NeighbourRadius(radius);
    int64_t pos = 0;
    for (int32_t i = 0; i < samples;) {
        const uint8_t* p = m_pixels + pos * 3;
        const double r = p[0], g = p[1], b = p[2];
        const int32_t j = Contest(b, g, r);
        if (j >= kSpecials) {
            MoveSingle(alpha / kInitAlpha, j, b, g, r);
            if (rad) MoveNeighbours(alpha / kInitAlpha, rad, j, b, g, r);
        }
        pos = (pos + step) % m_count;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alphaDecrease;
            radius -= radius / kRadiusDecrease;
            rad = NeighbourRadius(radius);
        }
    }
}

void NeuQuant::BuildIndex()
{
    for (int32_t i = 0; i < kNeurons; ++i)
        for (int c = 0; c < 3; ++c) m_map[i][c] = ClampChannel(m_network[i][c]);
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < kNeurons; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < kNeurons; ++j)
            if (m_map[j][1] < m_map[smallest][1]) smallest = j;
        const int32_t green = m_map[smallest][1];
        if (smallest != i)
            for (int c = 0; c < 3; ++c) {
                const int32_t t = m_map[i][c];
                m_map[i][c] = m_map[smallest][c];
                m_map[smallest][c] = t;
            }
        if (green != previous) {
            m_greenIndex[previous] = (start + i) >> 1;
            for (int32_t j = previous + 1; j < green; ++j) m_greenIndex[j] = i;
            previous = green;
            start = i;
        }
    }
    m_greenIndex[previous] = (start + kNeurons - 1) >> 1;
    for (int32_t j = previous + 1; j < 256; ++j) m_greenIndex[j] = kNeurons - 1;
}

int32_t NeuQuant::Search(int32_t r, int32_t g, int32_t b) const
{
    int32_t bestd = 1000, best = -1;
    int32_t i = m_greenIndex[g < 0 ? 0 : (g > 255 ? 255 : g)];
    int32_t j = i - 1;
    auto consider = [&](int32_t at, int32_t greenDist) {
        int32_t dist = greenDist < 0 ? -greenDist : greenDist;
        dist += std::abs(m_map[at][0] - b);
        if (dist >= bestd) return;
        dist += std::abs(m_map[at][2] - r);
        if (dist < bestd) {
            bestd = dist;
            best = at;
        }
    };
    while (i < kNeurons || j >= 0) {
        if (i < kNeurons) {
            const int32_t dist = m_map[i][1] - g;
            if (dist >= bestd)
                i = kNeurons;
            else
                consider(i++, dist);
        }
        if (j >= 0) {
            const int32_t dist = g - m_map[j][1];
            if (dist >= bestd)
                j = -1;
            else
                consider(j--, dist);
        }
    }
    return best < 0 ? 0 : best;
}

void NeuQuant::Colour(int32_t index, uint8_t rgb[3]) const
{
    rgb[0] = uint8_t(m_map[index][2]);
    rgb[1] = uint8_t(m_map[index][1]);
    rgb[2] = uint8_t(m_map[index][0]);
}
