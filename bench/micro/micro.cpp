// Micro-benchmarks of the hot phases, on inputs built in memory:
// - the graph library on a straight chain of a million nodes and on a node
//   with 100,000 successors that join again (numbering, partitions, both
//   dominator trees, the block dominator graph);
// - the tool's phases on a generated structured function: reading the record
//   and building the flow graph, the super blocks, the weights; the probe
//   plan beside the weights, and the expansion of fired probes;
// - the immediate dominators kernel on a thousand such functions' block
//   graphs, small (the many-functions shape) and larger.
// Run: build/sbweigh-micro [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Block.h"
#include "weights/Function.h"
#include "weights/FunctionAnalysis.h"
#include "weights/FunctionRecord.h"
#include "weights/Module.h"
#include "weights/hash.h"
#include "weights/lib/FlowGraph.h"
#include "weights/lib/kernels/Adjacency.h"
#include "weights/lib/kernels/Dominators.h"

namespace {

// Blocks 0..n-1 joined into a chain (shape 0) or a branch: block 0 to each of
// 1..n-2, each of those to n-1 (shape 1).
struct LibraryGraph {
  std::vector<std::unique_ptr<Block>> blocks;
  FlowGraph<Attribute> graph{NumFlowGraphNodeBuckets, hash_flow_graph_node};

  LibraryGraph(int n, int shape) {
    for (int i = 0; i < n; ++i) blocks.push_back(std::make_unique<Block>(i, nullptr));
    for (auto& block : blocks) graph.add_node(block.get());
    auto node = [&](int i) { return graph.find_node(blocks[i].get()); };
    for (int i = 0; i + 1 < n; ++i) {
      if (shape == 0) {
        graph.add_edge(node(i), node(i + 1));
      } else if (i > 0) {
        graph.add_edge(node(0), node(i));
        graph.add_edge(node(i), node(n - 1));
      }
    }
  }
};

void BM_LibraryNumberNodes(benchmark::State& state) {
  LibraryGraph g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    List<GraphNode<Attribute>> order;
    g.graph.number_nodes(order);
    benchmark::DoNotOptimize(order.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LibraryPartitions(benchmark::State& state) {
  LibraryGraph g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    HashTable<SuperBlock> parts(NumSuperBlockBuckets, hash_super_block);
    g.graph.make_partitions(parts);
    state.PauseTiming();
    for (SuperBlock* pPart : parts.items_in_order()) delete pPart;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LibraryDominatorGraph(benchmark::State& state) {
  LibraryGraph g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    Graph<Attribute> dominator_graph(NumFlowGraphNodeBuckets, hash_flow_graph_node);
    g.graph.make_dominator_graph(dominator_graph);
    benchmark::DoNotOptimize(dominator_graph.num_nodes());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Shape 0: chain; shape 1: a 100,000-way (or n-way) branch.
#define LIBRARY_SIZES ->Args({1000000, 0})->Args({100002, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LibraryNumberNodes) LIBRARY_SIZES;
BENCHMARK(BM_LibraryPartitions) LIBRARY_SIZES;
BENCHMARK(BM_LibraryDominatorGraph) LIBRARY_SIZES;

// A structured function of about n attributes: sequences, if/else and
// loops over blocks 0..blocks-1, single entry block 0 and single exit block
// blocks-1; decisions and edges as (source, target) pairs.
struct StructuredShape {
  int blocks = 0;
  std::vector<std::pair<int, int>> decisions, edges;
};
StructuredShape structured_shape(int n, uint32_t seed = 7) {
  std::mt19937 rng(seed);
  StructuredShape shape;
  auto& [nb, decisions, edges] = shape;
  nb = n * 2 / 3;
  int b = 0;
  while (b + 4 < nb && static_cast<int>(decisions.size()) + nb < n) {
    switch (rng() % 3) {
      case 0:  // sequence
        edges.emplace_back(b, b + 1);
        b += 1;
        break;
      case 1:  // if/else joining at b+3
        decisions.emplace_back(b, b + 1);
        decisions.emplace_back(b, b + 2);
        edges.emplace_back(b + 1, b + 3);
        edges.emplace_back(b + 2, b + 3);
        b += 3;
        break;
      default:  // loop: b -> b+1, b+1 loops back or leaves to b+2
        edges.emplace_back(b, b + 1);
        decisions.emplace_back(b + 1, b + 1);
        decisions.emplace_back(b + 1, b + 2);
        b += 2;
        break;
    }
  }
  nb = b + 1;
  return shape;
}

// The same as a function record's text.
std::string structured_record(int n) {
  const auto [nb, decisions, edges] = structured_shape(n);
  std::string text =
      std::to_string(nb) + " " + std::to_string(decisions.size()) + " " + std::to_string(edges.size()) + "\n";
  for (auto [s, t] : decisions) text += std::to_string(s) + " " + std::to_string(t) + " 0\n";
  for (auto [s, t] : edges) text += std::to_string(s) + " " + std::to_string(t) + "\n";
  text += "0\n";
  return text;
}

// Both immediate dominator trees (from the entry, with the search's orders,
// and from the exit) of a thousand structured functions' block graphs of
// about n attributes each, one scratch lent to every call, as the analysis
// runs them.
void BM_ImmediateDominators(benchmark::State& state) {
  struct BlockGraph {
    Adjacency successors, predecessors;
  };
  std::vector<BlockGraph> graphs(1000);
  int64_t blocks = 0;
  for (size_t i = 0; i < graphs.size(); ++i) {
    auto [nb, decisions, edges] = structured_shape(static_cast<int>(state.range(0)), static_cast<uint32_t>(i));
    edges.insert(edges.end(), decisions.begin(), decisions.end());
    edge_lists(
        nb, edges.size(), [&](size_t e) { return edges[e].first; }, [&](size_t e) { return edges[e].second; },
        graphs[i].successors, graphs[i].predecessors);
    blocks += nb;
  }
  Scratch scratch;
  std::vector<int32_t> pre(static_cast<size_t>(state.range(0))), post(pre.size()), search(pre.size()),
      finish(pre.size());
  for (auto _ : state) {
    for (const BlockGraph& g : graphs) {
      const size_t nb = static_cast<size_t>(g.successors.size());
      bool made = immediate_dominators(g.successors, g.predecessors, 0, {pre.data(), nb}, {search.data(), nb},
                                       {finish.data(), nb}, scratch) &&
                  immediate_dominators(g.predecessors, g.successors, static_cast<int32_t>(nb) - 1, {post.data(), nb},
                                       {}, {}, scratch);
      if (!made) state.SkipWithError("a block not reached");
      benchmark::DoNotOptimize(post.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * blocks);
}

void BM_ReadGraph(benchmark::State& state) {
  std::string record = structured_record(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto module = std::make_unique<Module>(1);
    Function* pFunction = module->create_function(0);
    InputSource in(record, "bench");
    Status status = pFunction->read_graph(in, false);
    benchmark::DoNotOptimize(status.is_ok());
    state.PauseTiming();  // the teardown is not part of reading
    module.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComputeSuperBlocks(benchmark::State& state) {
  std::string record = structured_record(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto module = std::make_unique<Module>(1);
    Function* pFunction = module->create_function(0);
    InputSource in(record, "bench");
    if (!pFunction->read_graph(in, false).is_ok()) state.SkipWithError("bad record");
    state.ResumeTiming();
    pFunction->compute_super_blocks();
    state.PauseTiming();
    module.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SuperBlockWeights(benchmark::State& state) {
  std::string record = structured_record(static_cast<int>(state.range(0)));
  Module module(1);
  Function* pFunction = module.create_function(0);
  InputSource in(record, "bench");
  if (!pFunction->read_graph(in, false).is_ok()) state.SkipWithError("bad record");
  pFunction->compute_super_blocks();
  for (auto _ : state) pFunction->compute_super_block_weights();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The analysis of a structured record, for the phases that run on it.
FunctionAnalysis structured_analysis(benchmark::State& state) {
  std::string text = structured_record(static_cast<int>(state.range(0)));
  InputSource in(text, "bench");
  FunctionRecord record;
  FunctionAnalysis analysis;
  if (!read_function_record(in, false, kMaxAttributesPerFunction, 1, 0, record).is_ok() ||
      !FunctionAnalysis::build(record, analysis).is_ok()) {
    state.SkipWithError("bad record");
  }
  return analysis;
}

// Every super block's weight from the analysis, nothing covered.
void BM_AnalysisWeights(benchmark::State& state) {
  FunctionAnalysis analysis = structured_analysis(state);
  std::vector<uint8_t> counted(static_cast<size_t>(analysis.num_attributes()), 1);
  std::vector<int32_t> weights;
  for (auto _ : state) {
    analysis.weights(counted, weights);
    benchmark::DoNotOptimize(weights.data());
  }
  state.SetItemsProcessed(state.iterations() * analysis.num_attributes());
}

// The probe plan of the same analysis, and the dominator rule's count beside it.
void BM_ProbePlan(benchmark::State& state) {
  FunctionAnalysis analysis = structured_analysis(state);
  for (auto _ : state) {
    std::vector<int32_t> plan = analysis.probe_plan();
    benchmark::DoNotOptimize(plan.data());
  }
  std::vector<int32_t> plan = analysis.probe_plan();
  state.counters["probes"] =
      static_cast<double>(std::count_if(plan.begin(), plan.end(), [](int32_t p) { return p >= 0; }));
  state.counters["dominator_rule"] = analysis.count_dominator_rule_probes();
  state.counters["attributes"] = analysis.num_attributes();
  state.SetItemsProcessed(state.iterations() * analysis.num_attributes());
}

// The coverage that follows from every probe of the plan having fired.
void BM_ExpandProbes(benchmark::State& state) {
  FunctionAnalysis analysis = structured_analysis(state);
  std::vector<int32_t> fired;
  for (int32_t p : analysis.probe_plan()) {
    if (p >= 0) fired.push_back(p);
  }
  std::vector<uint8_t> covered;
  for (auto _ : state) {
    analysis.expand_probes(fired, covered);
    benchmark::DoNotOptimize(covered.data());
  }
  state.SetItemsProcessed(state.iterations() * analysis.num_attributes());
}

#define TOOL_SIZES ->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadGraph) TOOL_SIZES;
BENCHMARK(BM_ComputeSuperBlocks) TOOL_SIZES;
BENCHMARK(BM_SuperBlockWeights) TOOL_SIZES;
BENCHMARK(BM_AnalysisWeights) TOOL_SIZES;
BENCHMARK(BM_ProbePlan) TOOL_SIZES;
BENCHMARK(BM_ExpandProbes) TOOL_SIZES;
BENCHMARK(BM_ImmediateDominators)->Arg(75)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
