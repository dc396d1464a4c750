// The NeuQuant colour quantiser (a self-organising network of 256 neurons, in
// floating point): learns a 256-colour map from sampled pixels and maps any
// colour to its nearest entry. Neurons 0 to 2 are fixed: black, white and the
// first pixel's colour. The learnt map is sorted by green.
#pragma once

#include <cstdint>
#include <vector>

class NeuQuant {
public:
    static constexpr int kNeurons = 256;

    // pixels: count RGB triples. samplingFactor 1 (every pixel) to 30.
    NeuQuant(const uint8_t* rgb, int32_t count, int32_t samplingFactor);
    void Learn();
    // Rounds, sorts by green and builds the green index; call once after Learn.
    void BuildIndex();
    // The map entry nearest the colour (Manhattan distance) as found by the green-index walk.
    int32_t Search(int32_t r, int32_t g, int32_t b) const;
    // The map entry's colour, as red, green, blue.
    void Colour(int32_t index, uint8_t rgb[3]) const;

private:
    int32_t Contest(double b, double g, double r);
    void MoveSingle(double alpha, int32_t i, double b, double g, double r);
    void MoveNeighbours(double alpha, int32_t rad, int32_t i, double b, double g, double r);

    const uint8_t* m_pixels;
    int32_t m_count;
    int32_t m_factor;
    double m_network[kNeurons][3]; // b, g, r
    double m_bias[kNeurons];
    double m_freq[kNeurons];
    int32_t m_map[kNeurons][3]; // b, g, r after BuildIndex
    int32_t m_greenIndex[256];
};
