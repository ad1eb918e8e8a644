// One redraw of the live waveform with a full meter (120 levels), as the pane repaints it every
// 0.14 s: the bars' geometry and one antialiased pass into the item's image. The canvas widths
// are a narrow and a wide detail column, at one and two device pixels per point.
#include "ui/window/LiveWaveformItem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QList<float> speechLevels()
{
    QList<float> levels;
    for (int i = 0; i < 120; ++i)
        levels.append(float(0.5 + 0.45 * std::sin(i * 0.37) * std::cos(i * 0.11)));
    return levels;
}

void BM_WaveformRedraw(benchmark::State &state)
{
    const double width = double(state.range(0));
    const double scale = double(state.range(1));
    const QList<float> levels = speechLevels();
    QImage image(int(width * scale), int(34 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    const QColor accent(0, 122, 255);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiveWaveformItem::paintLevels(painter, levels, QSizeF(width, 34), accent);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WaveformRedraw)
    ->ArgNames({"width", "scale"})
    ->Args({400, 1})
    ->Args({844, 1})
    ->Args({400, 2})
    ->Args({844, 2})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
