#include "GitCore/git/GenerationTopoWalkStarts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace vantry;

namespace {

using Answer = GenerationTopoWalkStarts::Answer;

Answer generatedAnswer(std::mt19937& random, std::size_t starts) {
  Answer answer;
  for (int k = 0; k < 20; ++k) answer.graphChecksum.append(char(random()));
  for (std::size_t k = 0; k < starts; ++k) {
    git_oid oid;
    for (unsigned char& byte : oid.id) byte = static_cast<unsigned char>(random());
    answer.starts.emplace_back(oid);
    answer.unreached.push_back(random() % 3 == 0);
  }
  return answer;
}

bool same(const Answer& a, const Answer& b) {
  return a.graphChecksum == b.graphChecksum && a.starts == b.starts && a.unreached == b.unreached;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

}  // namespace

// Every answer reads back as written, whatever the count of starts (none,
// one, either side of a whole byte of bits); and bytes that are not exactly
// a written answer (any one byte changed, cut short, one byte more) read as
// none.
TEST(GenerationTopoWalkStarts, ReadsBackOnlyWhatItWrote) {
  std::mt19937 random(20270102);
  for (const std::size_t starts : {0, 1, 2, 7, 8, 9, 16, 17, 40}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << starts << " starts, round " << round);
      const Answer answer = generatedAnswer(random, starts);
      const QByteArray bytes = GenerationTopoWalkStarts::encode(answer);
      const std::optional<Answer> read = GenerationTopoWalkStarts::decode(bytes);
      ASSERT_TRUE(read);
      EXPECT_TRUE(same(*read, answer));
      for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ (1 << (random() % 8)));
        EXPECT_FALSE(GenerationTopoWalkStarts::decode(changed)) << "byte " << at << " changed";
      }
      for (qsizetype size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(GenerationTopoWalkStarts::decode(bytes.first(size))) << "cut to " << size;
      EXPECT_FALSE(GenerationTopoWalkStarts::decode(bytes + '\0'));
    }
  }
}

// An answer is found for exactly its graph and its list of starts: in the
// store's memory, or in the file by a store that has not seen it; another
// graph, another order, one start more or fewer, or a damaged file find
// nothing.
TEST(GenerationTopoWalkStarts, FindsAnAnswerOnlyForItsGraphAndStarts) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("kept/walk-starts"));
  std::mt19937 random(7);
  const Answer answer = generatedAnswer(random, 12);
  {
    GenerationTopoWalkStarts store;
    EXPECT_FALSE(store.find(answer.graphChecksum, answer.starts, file));
    store.remember(answer, file);
    EXPECT_EQ(store.find(answer.graphChecksum, answer.starts, {}), answer.unreached);
    store.waitUntilKept();
  }
  ASSERT_TRUE(QFile::exists(file));

  Answer otherGraph = answer;
  otherGraph.graphChecksum[0] = char(otherGraph.graphChecksum[0] ^ 1);
  std::vector<OID> reordered = answer.starts;
  std::swap(reordered[0], reordered[1]);
  std::vector<OID> fewer = answer.starts;
  fewer.pop_back();
  std::vector<OID> more = answer.starts;
  more.push_back(answer.starts.front());
  struct Case {
    const char* name;
    QByteArray graphChecksum;
    std::vector<OID> starts;
    bool found;
  };
  const std::vector<Case> cases{
      {"the same", answer.graphChecksum, answer.starts, true},
      {"another graph", otherGraph.graphChecksum, answer.starts, false},
      {"another order", answer.graphChecksum, reordered, false},
      {"a start fewer", answer.graphChecksum, fewer, false},
      {"a start more", answer.graphChecksum, more, false},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    GenerationTopoWalkStarts store;
    const std::optional<std::vector<bool>> found = store.find(testCase.graphChecksum, testCase.starts, file);
    ASSERT_EQ(found.has_value(), testCase.found);
    if (found) {
      EXPECT_EQ(*found, answer.unreached);
      // Found in the file, it is in memory from then on.
      EXPECT_EQ(store.find(testCase.graphChecksum, testCase.starts, {}), answer.unreached);
    }
  }

  QByteArray damaged = GenerationTopoWalkStarts::encode(answer);
  damaged[damaged.size() - 30] = char(damaged[damaged.size() - 30] ^ 0x10);
  writeFile(file, damaged);
  GenerationTopoWalkStarts store;
  EXPECT_FALSE(store.find(answer.graphChecksum, answer.starts, file));
  QFile::remove(file);
  EXPECT_FALSE(store.find(answer.graphChecksum, answer.starts, file));
}

// Memory keeps the last few answers, whatever their graphs: another list of
// starts over a graph keeps the first list's answer too, and the answer
// used longest ago goes first.
TEST(GenerationTopoWalkStarts, KeepsTheLastAnswersInMemory) {
  std::mt19937 random(11);
  GenerationTopoWalkStarts store;
  std::vector<Answer> answers;
  for (int k = 0; k < 8; ++k) {
    answers.push_back(generatedAnswer(random, 5));
    // Half of them over one graph.
    if (k % 2 == 1) answers.back().graphChecksum = answers.front().graphChecksum;
    store.remember(answers.back(), {});
  }
  for (const Answer& answer : answers)
    EXPECT_EQ(store.find(answer.graphChecksum, answer.starts, {}), answer.unreached);
  // The first is the one used longest ago once the second is asked again.
  ASSERT_TRUE(store.find(answers[1].graphChecksum, answers[1].starts, {}));
  ASSERT_TRUE(store.find(answers[0].graphChecksum, answers[0].starts, {}));
  store.remember(generatedAnswer(random, 5), {});
  EXPECT_FALSE(store.find(answers[2].graphChecksum, answers[2].starts, {}));
  EXPECT_TRUE(store.find(answers[0].graphChecksum, answers[0].starts, {}));
  EXPECT_TRUE(store.find(answers[1].graphChecksum, answers[1].starts, {}));
  // The same answer again takes one place.
  store.remember(answers[3], {});
  store.remember(answers[3], {});
  EXPECT_TRUE(store.find(answers[4].graphChecksum, answers[4].starts, {}));
}
