// The print forms of blocks and decisions, the full function dump, the compact
// super block forms and the module dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// Runs the attribute's long, multi-line print form into an in-memory stream and returns the text,
// so the tests can compare whole strings exactly.
std::string print_of(const Attribute& attribute) {
  OutStream os;
  attribute.print(os);
  return os.str();
}

// Same as print_of, but for the one-line record form, which ends with a newline.
std::string record_of(const Attribute& attribute) {
  OutStream os;
  attribute.print_record(os);
  return os.str();
}

// ------------------------------------------------------------ attributes

TEST(AttributeForms, FreshBlockAndFlagValues) {
  Module module(0);
  Function* pFunction = module.create_function(0);
  // A block that has just been created prints position 0.0 at both ends, and both flags print as
  // false.
  Block* pBlock = pFunction->create_block(3);
  EXPECT_EQ(print_of(*pBlock),
            "Block: 3\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: false\n\tignored: false\n");
  // The four numbers are start line, start column, end line and end column. The print form joins
  // each line and column with a dot (10.5, 12.1), while the record form lists all four separately.
  pBlock->set_position(10, 5, 12, 1);
  pBlock->covered = 1;
  pBlock->ignored = 1;
  EXPECT_EQ(print_of(*pBlock),
            "Block: 3\n\tStart Position : 10.5\n\tEnd Position   : 12.1\n\tcovered: true\n\tignored: true\n");
  pBlock->covered = 2;  // only 1 is true
  EXPECT_NE(print_of(*pBlock).find("\tcovered: false\n"), std::string::npos);
  // The record carries only the kind letter, the id and the four position numbers. So the covered
  // value of 2 and the ignored mark leave no trace in "B 3 10 5 12 1".
  EXPECT_EQ(record_of(*pBlock), "B 3 10 5 12 1\n");
}

TEST(AttributeForms, DecisionWithAndWithoutLabel) {
  Module module(0);
  Function* pFunction = module.create_function(0);
  Block* pSource = pFunction->create_block(3);
  Block* pTarget = pFunction->create_block(4);
  // Decision 7 runs from B3 to B4. Its print form adds source, target and label lines after the
  // block-style lines, and the label line is empty until a label is set.
  Decision* pDecision = pFunction->create_decision(7, pSource, pTarget);
  EXPECT_EQ(print_of(*pDecision),
            "Decision: 7\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: false\n\tignored: false\n"
            "\tSource Block: B3\n\tTarget Block: B4\n\tLabel: \n");
  EXPECT_EQ(record_of(*pDecision), "D 7 0 0 0 0 3 4 \n") << "no label: the record ends with a blank";
  pDecision->set_position(10, 5, 10, 9);
  pDecision->label = copy_string("then");
  // The label comes last in the record, after the source and target block ids.
  EXPECT_EQ(record_of(*pDecision), "D 7 10 5 10 9 3 4 then\n");
  EXPECT_NE(print_of(*pDecision).find("\tLabel: then\n"), std::string::npos);
  OutStream os;
  // print_name returns the stream, so it can be chained. A name is the kind letter plus the id,
  // with no spaces or newline: "D7", then "B3".
  pDecision->print_name(os) << '|';
  pSource->print_name(os);
  EXPECT_EQ(os.str(), "D7|B3");
}

// ------------------------------------------------------------ function dumps

// main at 1.1-9.2: B0 -> D2 ("yes") -> B1, with positions everywhere.
const char kPositioned[] = "main 1 1 9 2  2 1 0  1 1 2 2  3 1 4 1  0 1 0 3 4 3 9 yes  0";

TEST(FunctionDump, WithPositionsAfterAWeightDump) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(kPositioned, true);
  ASSERT_NE(pFunction, nullptr);
  // Covering B0 leaves D2 and B1 uncovered in the single super block, and that matches its
  // reported weight of 2. compute_super_block_weights must run before the dump, or the Current
  // Weight line would not show this count.
  pFunction->set_block_covered(0);
  pFunction->compute_super_block_weights();
  EXPECT_EQ(dump_of(*pFunction),
            "******************* Function 0: main *******************\n"
            "\n"
            "Start Position:      1.1\n"
            "End Position:        9.2\n"
            "Number of Blocks:\t2\n"
            "Number of Decisions:\t1\n"
            "Number of Super Blocks:\t1\n"
            "Super Block Leaves (1): 0 \n"
            "\n"
            "Blocks:\n"
            "\n"
            "Block: 0\n\tStart Position : 1.1\n\tEnd Position   : 2.2\n\tcovered: true\n\tignored: false\n"
            "\tControl Successors   (1): D2 \n\tControl Predecessors (0): \n"
            "Block: 1\n\tStart Position : 3.1\n\tEnd Position   : 4.1\n\tcovered: false\n\tignored: false\n"
            "\tControl Successors   (0): \n\tControl Predecessors (1): D2 \n"
            "\n"
            "Decisions:\n"
            "\n"
            "Decision: 2\n\tStart Position : 3.4\n\tEnd Position   : 3.9\n\tcovered: false\n\tignored: false\n"
            "\tSource Block: B0\n\tTarget Block: B1\n\tLabel: yes\n"
            "\tControl Successors   (1): B1 \n\tControl Predecessors (1): B0 \n"
            "\n"
            "Super Blocks:\n"
            "\n"
            "Super Block 0:\n"
            "\tAttributes (3): B0 D2 B1 \n"
            "\tDominator Graph Successors   (0): \n"
            "\tDominator Graph Predecessors (0): \n"
            "\tCurrent Weight: 2\n"
            "\n");
}

TEST(FunctionDump, IfThenElseWithoutPositions) {
  ModuleBuilder builder;
  // This record has no positions, so the function's own start and end print as -1.-1. Its
  // attributes still print the fresh 0.0 positions.
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  // These strings are shared pieces of the expected dump. Every attribute in this function is
  // untouched, so each one repeats the text in `fresh`.
  const std::string neighbours_b0 = "\tControl Successors   (2): D4 D5 \n\tControl Predecessors (0): \n";
  const char* fresh = "\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: false\n\tignored: false\n";
  // B0 and the join block B3 form super block 0. Each branch block forms its own super block with
  // its decision (B1 D4, B2 D5). Those two are the leaves, and both are children of 0 in the
  // dominator graph.
  EXPECT_EQ(dump_of(*pFunction),
            std::string("******************* Function 0:  *******************\n"
                        "\n"
                        "Start Position:      -1.-1\n"
                        "End Position:        -1.-1\n"
                        "Number of Blocks:\t4\n"
                        "Number of Decisions:\t2\n"
                        "Number of Super Blocks:\t3\n"
                        "Super Block Leaves (2): 1 2 \n"
                        "\n"
                        "Blocks:\n"
                        "\n") +
                "Block: 0\n" + fresh + neighbours_b0 + "Block: 1\n" + fresh +
                "\tControl Successors   (1): B3 \n\tControl Predecessors (1): D4 \n" + "Block: 2\n" + fresh +
                "\tControl Successors   (1): B3 \n\tControl Predecessors (1): D5 \n" + "Block: 3\n" + fresh +
                "\tControl Successors   (0): \n\tControl Predecessors (2): B1 B2 \n" +
                "\n"
                "Decisions:\n"
                "\n"
                "Decision: 4\n" +
                fresh + "\tSource Block: B0\n\tTarget Block: B1\n\tLabel: \n" +
                "\tControl Successors   (1): B1 \n\tControl Predecessors (1): B0 \n" + "Decision: 5\n" + fresh +
                "\tSource Block: B0\n\tTarget Block: B2\n\tLabel: \n" +
                "\tControl Successors   (1): B2 \n\tControl Predecessors (1): B0 \n" +
                "\n"
                "Super Blocks:\n"
                "\n"
                "Super Block 0:\n\tAttributes (2): B0 B3 \n"
                "\tDominator Graph Successors   (2): 1 2 \n\tDominator Graph Predecessors (0): \n"
                "\tCurrent Weight: 0\n"
                "Super Block 1:\n\tAttributes (2): B1 D4 \n"
                "\tDominator Graph Successors   (0): \n\tDominator Graph Predecessors (1): 0 \n"
                "\tCurrent Weight: 0\n"
                "Super Block 2:\n\tAttributes (2): B2 D5 \n"
                "\tDominator Graph Successors   (0): \n\tDominator Graph Predecessors (1): 0 \n"
                "\tCurrent Weight: 0\n"
                "\n");
}

TEST(FunctionDump, AllIgnoredSuperBlockShowsNoAttributes) {
  ModuleBuilder builder;
  // Read as record text: 4 blocks, 2 decisions, 2 edges. Decision 0→1 is ignored, decision 0→2 is
  // not, the edges are 1→3 and 2→3, and block 1 is ignored. Both attributes of super block 1 are
  // therefore ignored.
  Function* pFunction = builder.add("4 2 2  0 1 1  0 2 0  1 3  2 3  1 1");
  ASSERT_NE(pFunction, nullptr);
  pFunction->compute_super_block_weights();
  OutStream os;
  // The super block listing leaves out ignored attributes, so super block 1 shows "Attributes
  // (0)". It still keeps its dominator-graph link to 0 and its weight.
  pFunction->print_super_blocks(os);
  EXPECT_NE(os.str().find("Super Block 1:\n\tAttributes (0): \n"
                          "\tDominator Graph Successors   (0): \n\tDominator Graph Predecessors (1): 0 \n"
                          "\tCurrent Weight: 2\n"),
            std::string::npos)
      << os.str();
  // Ignored attributes are still listed as blocks and decisions.
  EXPECT_NE(dump_of(*pFunction)
                .find("Block: 1\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n"
                      "\tcovered: false\n\tignored: true\n"),
            std::string::npos);
}

TEST(FunctionDump, CoverageMadeBlockIsCountedAndListedWithoutNeighbours) {
  ModuleBuilder builder;
  Function* pFunction = builder.add(records::kIfThenElse);
  ASSERT_NE(pFunction, nullptr);
  // No block 7 exists here, so marking it covered creates it. The block count rises to 5 while the
  // super block count stays 3. The new block is listed after B3 with neighbour counts of -1,
  // because no control edges were ever built for it.
  pFunction->set_block_covered(7);
  std::string dump = dump_of(*pFunction);
  EXPECT_NE(dump.find("Number of Blocks:\t5\nNumber of Decisions:\t2\nNumber of Super Blocks:\t3\n"),
            std::string::npos);
  EXPECT_NE(dump.find("\tControl Predecessors (2): B1 B2 \n"
                      "Block: 7\n\tStart Position : 0.0\n\tEnd Position   : 0.0\n\tcovered: true\n\tignored: false\n"
                      "\tControl Successors   (-1): \n\tControl Predecessors (-1): \n\nDecisions:\n"),
            std::string::npos)
      << dump;
}

// Tables iterate bucket by bucket (id modulo 97), not by ascending id.
TEST(FunctionDump, BlocksComeInBucketOrder) {
  // 100 blocks, no decisions, and 99 plain edges chaining i to i+1. The final 0 is the count of
  // ignored blocks.
  std::string record = "100 0 99 ";
  for (int i = 0; i < 99; ++i) record += std::to_string(i) + " " + std::to_string(i + 1) + " ";
  record += "0";
  ModuleBuilder builder;
  Function* pFunction = builder.add(record);
  ASSERT_NE(pFunction, nullptr);
  std::string dump = dump_of(*pFunction);
  std::vector<int> order;
  // Only the per-block headers match "Block: ". The summary line reads "Blocks:\t" and the section
  // title reads "Blocks:\n". The offset 7 skips "Block: " to reach the id.
  for (size_t at = dump.find("Block: "); at != std::string::npos; at = dump.find("Block: ", at + 1)) {
    order.push_back(std::stoi(dump.substr(at + 7)));
  }
  ASSERT_EQ(order.size(), 100u);
  // Bucket 0 holds 0 and 97, bucket 1 holds 1 and 98, bucket 2 holds 2 and 99, and bucket 3 holds
  // only 3. Bucket 96 is the last bucket and holds only 96, so 96 ends the dump.
  EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 7)), (std::vector<int>{0, 97, 1, 98, 2, 99, 3}));
  EXPECT_EQ(order.back(), 96);
}

TEST(CompactForms, ModuleFramesItsFunctions) {
  ModuleBuilder builder(8);
  ASSERT_NE(builder.add(records::kOneBlock), nullptr);
  ASSERT_NE(builder.add(records::kLoopDecision), nullptr);
  OutStream info;
  builder.module.print_super_blocks_info(info);
  // Braces nest module, then function, then super block. Each super block shows its index followed
  // by the names of its attributes.
  EXPECT_EQ(info.str(), "{{{0 B0 } } {{0 B0 B1 B2 } {1 D3 } } } ");
  builder.module.compute_super_block_weights();
  OutStream weights;
  builder.module.print_super_blocks_weights(weights);
  // Each weight pair is a super block index and its weight. count_super_blocks adds the counts of
  // both functions: 1 + 2 = 3.
  EXPECT_EQ(weights.str(), "{{{0 1} } {{0 3} {1 4} } } ");
  EXPECT_EQ(builder.module.count_super_blocks(), 3);
}

TEST(ModuleDump, NoFunctions) {
  Module module(3);
  OutStream os;
  module.print(os);
  EXPECT_EQ(os.str(),
            "################### Module 3:  ###################\n\nNumber of Functions:\t0\nFunctions:\n\n\n");
  OutStream info;
  module.print_super_blocks_info(info);
  // An empty module still writes its outer braces and a trailing blank, and it counts no super
  // blocks.
  EXPECT_EQ(info.str(), "{} ");
  EXPECT_EQ(module.count_super_blocks(), 0);
}

TEST(ModuleDump, FunctionsInCreationOrder) {
  ModuleBuilder builder(12);
  Function* pFirst = builder.add(records::kOneBlock);
  Function* pSecond = builder.add(records::kStraightLine);
  ASSERT_TRUE(pFirst && pSecond);
  OutStream os;
  builder.module.print(os);
  // The module dump is a header and the function count, then each function's full dump in the
  // order the functions were added, then one closing newline.
  EXPECT_EQ(os.str(), "################### Module 12:  ###################\n\nNumber of Functions:\t2\nFunctions:\n\n" +
                          dump_of(*pFirst) + dump_of(*pSecond) + "\n");
}

}  // namespace
