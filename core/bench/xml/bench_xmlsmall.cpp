// Reading small settings documents one after another, as a workspace load or
// a run of pastes does: the time per document with one parser kept for the
// thread beside a parser set up and torn down for each; a plain parse of the
// same bytes by a kept parser with a handler that keeps nothing shows what
// the parser itself costs.
#include "core/bench/common/ratioreporter.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlreader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_USE

namespace {

// A window's saved state: a few elements with a few attributes each.
QByteArray smallDocument()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<Window kind=\"table\">";
    for (int i = 0; i < 12; ++i)
        text += "<Column_32_" + QByteArray::number(i) + " width=\"80\" shown=\"1\" order=\"" + QByteArray::number(i) +
            "\"/>";
    text += "</Window>";
    return text;
}

// The core starts the parser once at start-up; so does this program.
struct Parser
{
    Parser() { XMLPlatformUtils::Initialize(); }
} g_parser;

void PlainParse(benchmark::State& state)
{
    const QByteArray text = smallDocument();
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
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainParse);

void ReadDocument(benchmark::State& state)
{
    const QByteArray text = smallDocument();
    std::unique_ptr<xml::ParserReuse> reuse(state.range(0) != 0 ? new xml::ParserReuse : nullptr);
    for (auto _ : state) {
        CCoreXmlDocument parsed(text.constData(), text.size());
        if (!parsed.Root())
            state.SkipWithError("refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadDocument)->ArgName("kept")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    fxbench::InterleavedRepetitions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The parser's set-up is worth keeping only while it stays a visible
    // part of a small document's cost.
    fxbench::RatioReporter reporter({{"ReadDocument/kept:1", "ReadDocument/kept:0", 0.95}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
