#include "tests/support/WhisperTinyModel.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace {

// The shape of a multilingual large-v3 vocabulary, with a tiny network.
constexpr int32_t vocabSize = 51866;
constexpr int32_t audioContext = 1500;
constexpr int32_t state = 16;
constexpr int32_t heads = 2;
constexpr int32_t layers = 1;
constexpr int32_t textContext = 448;
constexpr int32_t mels = 80;
constexpr int32_t fftBins = 201;
constexpr int32_t textTokens = 50257; // the tokens whose text the file carries
constexpr int32_t endOfText = 50257;
constexpr int32_t firstTimestamp = 50365; // "<|0.00|>", then one per 20 ms up to "<|30.00|>"
constexpr int32_t lastTimestamp = firstTimestamp + 1500;
constexpr int32_t wordToken = 1;

class Writer
{
public:
    explicit Writer(const std::string &path)
        : m_out(path, std::ios::binary | std::ios::trunc)
    {
    }
    bool ok() const { return bool(m_out); }

    void i32(int32_t value) { m_out.write(reinterpret_cast<const char *>(&value), sizeof value); }
    void f32(float value) { m_out.write(reinterpret_cast<const char *>(&value), sizeof value); }
    void bytes(const std::string &text) { m_out.write(text.data(), std::streamsize(text.size())); }

    // One tensor; `ne` fastest dimension first, as ggml counts them. The model's weight
    // matrices are half floats (its file type 1), vectors and position tables 32-bit floats.
    void tensor(const std::string &name, const std::vector<int32_t> &ne, const std::vector<float> &data, bool half)
    {
        i32(int32_t(ne.size()));
        i32(int32_t(name.size()));
        i32(half ? 1 : 0); // GGML_TYPE_F16, GGML_TYPE_F32
        for (const int32_t n : ne)
            i32(n);
        bytes(name);
        if (!half) {
            m_out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size() * sizeof(float)));
            return;
        }
        std::vector<_Float16> halves(data.begin(), data.end());
        m_out.write(reinterpret_cast<const char *>(halves.data()), std::streamsize(halves.size() * sizeof(_Float16)));
    }
    void vector(const std::string &name, const std::vector<int32_t> &ne, const std::vector<float> &data)
    {
        tensor(name, ne, data, false);
    }
    void matrix(const std::string &name, const std::vector<int32_t> &ne, const std::vector<float> &data)
    {
        tensor(name, ne, data, true);
    }

private:
    std::ofstream m_out;
};

} // namespace

bool WhisperTinyModel::write(const std::string &path)
{
    Writer out(path);
    if (!out.ok())
        return false;
    std::mt19937 random(20260101);
    std::uniform_real_distribution<float> small(-0.1F, 0.1F);
    const auto randoms = [&](size_t count) {
        std::vector<float> values(count);
        for (float &value : values)
            value = small(random);
        return values;
    };
    const auto filled = [](size_t count, float value) { return std::vector<float>(count, value); };

    out.i32(0x67676d6c); // "ggml"
    for (const int32_t value :
        {vocabSize, audioContext, state, heads, layers, textContext, state, heads, layers, mels, int32_t(1)})
        out.i32(value);

    out.i32(mels);
    out.i32(fftBins);
    for (int32_t i = 0; i < mels * fftBins; ++i)
        out.f32(1.0F / fftBins);

    out.i32(textTokens);
    for (int32_t id = 0; id < textTokens; ++id) {
        // " " must exist: whisper suppresses it at the start of a window.
        const std::string text = id == 0 ? std::string(" ")
            : id == wordToken            ? std::string(" ") + word
                                         : "t" + std::to_string(id);
        out.i32(int32_t(text.size()));
        out.bytes(text);
    }

    const size_t s = state;
    // A decoder block computes on random weights too, but adds nothing to the stream it is given
    // (its output projections are zero): the logits below stay as designed.
    const auto block = [&](const std::string &prefix, bool cross) {
        const auto output = [&](size_t count) { return cross ? filled(count, 0) : randoms(count); };
        out.vector(prefix + "mlp_ln.weight", {state}, filled(s, 1));
        out.vector(prefix + "mlp_ln.bias", {state}, filled(s, 0));
        out.matrix(prefix + "mlp.0.weight", {state, 4 * state}, randoms(s * 4 * s));
        out.vector(prefix + "mlp.0.bias", {4 * state}, filled(4 * s, 0));
        out.matrix(prefix + "mlp.2.weight", {4 * state, state}, output(4 * s * s));
        out.vector(prefix + "mlp.2.bias", {state}, filled(s, 0));
        for (const std::string &attention :
            cross ? std::vector<std::string>{"attn", "cross_attn"} : std::vector<std::string>{"attn"}) {
            out.vector(prefix + attention + "_ln.weight", {state}, filled(s, 1));
            out.vector(prefix + attention + "_ln.bias", {state}, filled(s, 0));
            out.matrix(prefix + attention + ".query.weight", {state, state}, randoms(s * s));
            out.vector(prefix + attention + ".query.bias", {state}, filled(s, 0));
            out.matrix(prefix + attention + ".key.weight", {state, state}, randoms(s * s));
            out.matrix(prefix + attention + ".value.weight", {state, state}, randoms(s * s));
            out.vector(prefix + attention + ".value.bias", {state}, filled(s, 0));
            out.matrix(prefix + attention + ".out.weight", {state, state}, output(s * s));
            out.vector(prefix + attention + ".out.bias", {state}, filled(s, 0));
        }
    };

    out.vector("encoder.positional_embedding", {state, audioContext}, randoms(s * audioContext));
    out.matrix("encoder.conv1.weight", {3, mels, state}, randoms(3 * mels * s));
    out.vector("encoder.conv1.bias", {1, state}, filled(s, 0));
    out.matrix("encoder.conv2.weight", {3, state, state}, randoms(3 * s * s));
    out.vector("encoder.conv2.bias", {1, state}, filled(s, 0));
    out.vector("encoder.ln_post.weight", {state}, filled(s, 1));
    out.vector("encoder.ln_post.bias", {state}, filled(s, 0));
    for (int32_t i = 0; i < layers; ++i)
        block("encoder.blocks." + std::to_string(i) + ".", false);

    out.vector("decoder.positional_embedding", {state, textContext}, filled(s * textContext, 0));
    // The stream reaching the final layer norm is the last token's embedding. The norm's output
    // is its bias, the first unit vector, plus in the second dimension that embedding's second
    // value over its spread (every embedding averages zero). The logits are the embeddings times
    // that output: a token's logit is the first value of its embedding, and only the end of text
    // also reads the second one, which only the last timestamp carries. So a window decodes as:
    // "<|0.00|>" (timestamps beat the word at the start), the word (timestamps are barred after a
    // first one), "<|30.00|>" (timestamps together beat the word, and it is the best of them),
    // then the end of text, lifted far above every timestamp by the one before it.
    std::vector<float> embedding(s * vocabSize, 0);
    for (int32_t id = 0; id < vocabSize; ++id) {
        float first = -10;
        float second = 0;
        if (id == wordToken)
            first = 2;
        else if (id == endOfText) {
            first = -1;
            second = 100;
        } else if (id == firstTimestamp)
            first = 6;
        else if (id == lastTimestamp) {
            first = 10;
            second = 1;
        } else if (id > firstTimestamp)
            first = 0;
        float *row = embedding.data() + size_t(id) * s;
        row[0] = first;
        row[1] = second;
        for (size_t k = 2; k < s; ++k)
            row[k] = -(first + second) / float(s - 2);
    }
    out.matrix("decoder.token_embedding.weight", {state, vocabSize}, embedding);
    std::vector<float> weight = filled(s, 0);
    weight[1] = 1;
    out.vector("decoder.ln.weight", {state}, weight);
    std::vector<float> bias = filled(s, 0);
    bias[0] = 1;
    out.vector("decoder.ln.bias", {state}, bias);
    for (int32_t i = 0; i < layers; ++i)
        block("decoder.blocks." + std::to_string(i) + ".", true);
    return out.ok();
}
