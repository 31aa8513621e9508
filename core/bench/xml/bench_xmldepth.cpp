// Reading, pasting and writing a settings document: the speed (bytes per
// second) of a flat document and of one nested to the depth limit, beside a
// plain parse of the same bytes (the parser with a handler that keeps
// nothing). Each figure should stay a small multiple of its baseline
// whatever the depth.
#include "core/xml/xmldocument.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_USE

namespace {

const int kBytes = 800 * 1024;

// Chains of elements as deep as the limit allows under one root, or the same
// count of elements side by side, until the text has about kBytes.
QByteArray document(bool deep)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>";
    const int levels = CCoreXmlDocument::MaxDepth - 1;
    while (text.size() < kBytes) {
        if (deep) {
            for (int i = 0; i < levels; ++i)
                text += "<e a=\"1\">";
            text += "x";
            for (int i = 0; i < levels; ++i)
                text += "</e>";
        } else {
            for (int i = 0; i < levels; ++i)
                text += "<e a=\"1\">x</e>";
        }
    }
    text += "</root>";
    return text;
}

// The core starts the parser once at start-up; so does this program.
struct Parser
{
    Parser() { XMLPlatformUtils::Initialize(); }
} g_parser;

void setMegabytes(benchmark::State& state, const QByteArray& text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void plainParse(benchmark::State& state)
{
    const QByteArray text = document(state.range(0) != 0);
    {
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        DefaultHandler handler;
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        for (auto _ : state) {
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.constData()), XMLSize_t(text.size()),
                                     "bench", false);
            reader->parse(source);
        }
    }
    setMegabytes(state, text);
}

void readDocument(benchmark::State& state)
{
    const QByteArray text = document(state.range(0) != 0);
    for (auto _ : state) {
        CCoreXmlDocument parsed(text.constData(), text.size());
        if (!parsed.Root())
            state.SkipWithError("refused");
    }
    setMegabytes(state, text);
}

// A file read as the core reads its documents; without the processing
// instruction of the current format the older reader takes it.
void readFile(benchmark::State& state)
{
    QByteArray text = document(state.range(0) != 0);
    if (state.range(1) != 0)
        text.replace("?>\n", "?>\n<?tolmar subst=\"1.0\"?>\n");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        state.SkipWithError("no file");
    file.close();
    for (auto _ : state) {
        CCoreXmlDocument parsed(path, false);
        if (!parsed.Root())
            state.SkipWithError("refused");
    }
    setMegabytes(state, text);
}

void writeDocument(benchmark::State& state)
{
    const QByteArray text = document(state.range(0) != 0);
    CCoreXmlDocument parsed(text.constData(), text.size());
    int written = 0;
    for (auto _ : state)
        written = parsed.SerializeToBuffer();
    // A text past the size the readers accept is refused, not handed out.
    state.counters["written"] = written > 2 ? 1 : 0;
    setMegabytes(state, text);
}

} // namespace

BENCHMARK(plainParse)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readDocument)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readFile)->ArgNames({"deep", "current"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(writeDocument)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
