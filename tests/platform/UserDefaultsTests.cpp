#include "platform/UserDefaults.h"

#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "tests/common/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileWriter;
using platform::UserDefaults;

namespace {

ino_t fileNode(const QString& path) {
  struct stat status {};
  return ::stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

// The entry itself, not what a link points to; st_mode 0 when absent.
struct stat entryStatus(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0) status = {};
  return status;
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

void makeLink(const QString& target, const QString& path) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
      << std::strerror(errno);
}

// The settings file's encoding: the map of (escaped) keys as one
// QDataStream value.
QByteArray encoded(const QVariantMap& map) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_6_4);
  stream << map;
  return bytes;
}

QVariantMap decoded(const QByteArray& bytes) {
  QDataStream stream(bytes);
  stream.setVersion(QDataStream::Qt_6_4);
  QVariantMap map;
  stream >> map;
  return stream.status() == QDataStream::Ok ? map : QVariantMap{{QStringLiteral("<unreadable>"), true}};
}

// A settings file whose one key holds `levels - 1` maps or lists, one in
// the other: `levels` levels with the file's own map.
QByteArray nestedSettings(int levels, QMetaType::Type container) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_6_4);
  stream << quint32(1) << QStringLiteral("deep");
  for (int level = 1; level < levels; ++level) {
    stream << quint32(container) << qint8(0) << quint32(1);
    if (container == QMetaType::QVariantMap) stream << QStringLiteral("k");
  }
  stream << QVariant(7);
  return bytes;
}

// Equal, and of the same type at every level: QVariant finds 1 and true
// equal, and compares the elements of lists the same way.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.typeId() != b.typeId()) return false;
  if (a.typeId() == QMetaType::QVariantList) {
    const QVariantList left = a.toList(), right = b.toList();
    if (left.size() != right.size()) return false;
    for (qsizetype index = 0; index < left.size(); ++index)
      if (!sameValue(left[index], right[index])) return false;
    return true;
  }
  if (a.typeId() == QMetaType::QVariantMap) {
    const QVariantMap left = a.toMap(), right = b.toMap();
    if (left.keys() != right.keys()) return false;
    for (auto it = left.cbegin(); it != left.cend(); ++it)
      if (!sameValue(it.value(), right.value(it.key()))) return false;
    return true;
  }
  if (a.typeId() == QMetaType::QVariantHash) {
    const QVariantHash left = a.toHash(), right = b.toHash();
    if (left.size() != right.size()) return false;
    for (auto it = left.cbegin(); it != left.cend(); ++it)
      if (!right.contains(it.key()) || !sameValue(it.value(), right.value(it.key()))) return false;
    return true;
  }
  return a == b;
}

// Values of the kinds settings hold, from a fixed seed.
class ValueGenerator {
 public:
  explicit ValueGenerator(std::uint32_t seed) : m_random(seed) {}

  QString text() {
    static const QString pieces[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral(" "),
        QStringLiteral("\n"),
        QStringLiteral("\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("\t"),
        QString(QChar(0)),
        QString::fromUtf8("\xc3\xa9"),                  // é
        QString::fromUtf8("e\xcc\x81"),                 // e and a combining acute
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"),  // 日本
        QString::fromUtf8("\xf0\x9f\x98\x80"),          // an emoji, a surrogate pair
        QStringLiteral("%"),
        QStringLiteral("%2F"),
        QStringLiteral("/"),
        QStringLiteral("//"),
        QStringLiteral("\\"),
        QStringLiteral("."),
        QStringLiteral("="),
    };
    QString text;
    for (int count = pick(0, 4); count > 0; --count) text += pieces[pick(0, int(std::size(pieces)) - 1)];
    return text;
  }

  QVariant value(int depth = 0) {
    switch (pick(0, depth < 3 ? 11 : 8)) {
      case 0:
        return text();
      case 1:
        return QString();
      case 2: {
        QByteArray bytes;
        for (int count = pick(0, 24); count > 0; --count) bytes += char(pick(0, 255));
        return bytes;
      }
      case 3: {
        static const int ints[] = {0, 1, -1, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()};
        return pick(0, 1) ? QVariant(ints[pick(0, 4)]) : QVariant(pick(-1000000, 1000000));
      }
      case 4: {
        static const qint64 longs[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                       qint64(1) << 53};
        return QVariant::fromValue(longs[pick(0, 2)]);
      }
      case 5: {
        static const double doubles[] = {0.0, -0.5, 1e300, 5e-324, 3.141592653589793};
        return doubles[pick(0, 4)];
      }
      case 6:
        return bool(pick(0, 1));
      case 7: {
        QStringList texts;
        for (int count = pick(0, 4); count > 0; --count) texts << text();
        return texts;
      }
      case 8:
        return QDateTime::fromMSecsSinceEpoch(qint64(pick(0, 2000000000)) * 1000 + pick(0, 999), Qt::UTC);
      case 9: {
        QVariantList list;
        for (int count = pick(0, 4); count > 0; --count) list << value(depth + 1);
        return list;
      }
      case 10: {
        QVariantMap map;
        for (int count = pick(0, 4); count > 0; --count) map.insert(text(), value(depth + 1));
        return map;
      }
      default: {
        QVariantHash hash;
        for (int count = pick(0, 3); count > 0; --count) hash.insert(text(), value(depth + 1));
        return hash;
      }
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  std::mt19937 m_random;
};

// Collects the entries the store logs; entries come from any thread.
class DefaultsLog {
 public:
  DefaultsLog() {
    platform::Log::setObserver([this](const platform::LogEntry& entry) {
      if (entry.category != QLatin1String("defaults")) return;
      const std::lock_guard lock(m_mutex);
      m_messages << entry.message;
    });
  }
  ~DefaultsLog() { platform::Log::setObserver(nullptr); }

  QStringList messages() const {
    const std::lock_guard lock(m_mutex);
    return m_messages;
  }

 private:
  mutable std::mutex m_mutex;
  QStringList m_messages;
};

// Opens a store on a thread of its own and waits for it, so that a read
// that blocks fails the test instead of hanging it: a reader blocked on a
// pipe is let go by opening and closing the pipe's other end.
std::unique_ptr<UserDefaults> openWithin(const QString& path) {
  constexpr auto kBound = std::chrono::seconds(30);
  auto promise = std::make_shared<std::promise<UserDefaults*>>();
  std::future<UserDefaults*> opened = promise->get_future();
  QThread* const home = QThread::currentThread();
  std::thread([path, promise, home] {
    auto* defaults = new UserDefaults(path);
    defaults->moveToThread(home);
    promise->set_value(defaults);
  }).detach();
  if (opened.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "reading " << path.toStdString() << " did not end";
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    if (opened.wait_for(kBound) != std::future_status::ready) return nullptr;
  }
  return std::unique_ptr<UserDefaults>(opened.get());
}

}  // namespace

// A second set keeps exactly what it was given, type and all, in memory and
// in the file, also where QVariant calls the two values equal.
TEST(UserDefaults, ASetKeepsTheValueItWasGivenWithItsType) {
  struct Case {
    const char* name;
    QVariant first;
    QVariant second;
  };
  const Case cases[] = {
      {"a number, then true", QVariant(1), QVariant(true)},
      {"a whole number, then a fraction's", QVariant(1), QVariant(1.0)},
      {"a text, then its number", QVariant(QStringLiteral("1")), QVariant(1)},
      {"bytes, then their text", QVariant(QByteArray("a")), QVariant(QStringLiteral("a"))},
      {"another value", QVariant(QStringLiteral("a")), QVariant(QStringLiteral("b"))},
      {"the same value", QVariant(QByteArray("state")), QVariant(QByteArray("state"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.defaults"));
    {
      UserDefaults defaults(path);
      defaults.setValue(QStringLiteral("kept"), QStringLiteral("other"));
      defaults.setValue(QStringLiteral("key"), c.first);
      defaults.setValue(QStringLiteral("key"), c.second);
      EXPECT_EQ(defaults.value(QStringLiteral("key")).typeId(), c.second.typeId());
      EXPECT_EQ(defaults.value(QStringLiteral("key")), c.second);
      defaults.remove(QStringLiteral("absent"));
      defaults.synchronize();
    }
    const UserDefaults reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("key")).typeId(), c.second.typeId());
    EXPECT_EQ(reread.value(QStringLiteral("key")), c.second);
    EXPECT_EQ(reread.value(QStringLiteral("kept")), QVariant(QStringLiteral("other")));
  }
}

// Storing the value already held, or removing a key that is not there,
// leaves the file as it was: a write replaces it with a new one.
TEST(UserDefaults, StoringWhatIsHeldWritesNothing) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  UserDefaults defaults(path);
  defaults.setValue(QStringLiteral("dividers"), QByteArray("state"));
  defaults.synchronize();
  const ino_t written = fileNode(path);
  ASSERT_NE(written, ino_t(0));

  defaults.setValue(QStringLiteral("dividers"), QByteArray("state"));
  defaults.remove(QStringLiteral("absent"));
  defaults.synchronize();
  EXPECT_EQ(fileNode(path), written);

  defaults.setValue(QStringLiteral("dividers"), QByteArray("moved"));
  defaults.synchronize();
  EXPECT_NE(fileNode(path), written);
}

// Every value, under every key, reads back in a new store equal and of the
// same type at every level.
TEST(UserDefaults, GeneratedValuesReadBackInANewStore) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  ValueGenerator generate(20240611);
  QVariantMap values;
  for (int index = 0; index < 300; ++index)
    values.insert(QString::number(index) + QLatin1Char(':') + generate.text(), generate.value());
  {
    UserDefaults defaults(path);
    for (auto it = values.cbegin(); it != values.cend(); ++it) defaults.setValue(it.key(), it.value());
  }
  const UserDefaults reread(path);
  QStringList stored = reread.storedKeys();
  stored.sort();
  EXPECT_EQ(stored, values.keys());
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    EXPECT_TRUE(sameValue(reread.value(it.key()), it.value()));
  }
}

// Changes made in one turn of the event loop reach the disk together after
// it, or when the store goes, and every store on the path sees them at once.
TEST(UserDefaults, ChangesAreSavedAfterTheTurnOfTheEventLoop) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  int saves = 0;
  FileWriter::SystemCalls calls;
  calls.rename = [&saves](const char* from, const char* to) {
    ++saves;
    return ::rename(from, to);
  };
  const FileWriter::ScopedSystemCalls counted(calls);
  {
    UserDefaults defaults(path);
    const UserDefaults other(path);
    defaults.setValue(QStringLiteral("a/b"), 1);
    defaults.setValue(QStringLiteral("c"), QStringLiteral("text"));
    defaults.setValue(QStringLiteral("gone"), true);
    defaults.remove(QStringLiteral("gone"));
    EXPECT_EQ(saves, 0);
    QCoreApplication::sendPostedEvents(&defaults);
    EXPECT_EQ(saves, 1);
    // The keys as the file has always held them.
    EXPECT_EQ(decoded(bytesOf(path)),
              (QVariantMap{{QStringLiteral("a%2Fb"), 1}, {QStringLiteral("c"), QStringLiteral("text")}}));

    defaults.setValue(QStringLiteral("d"), 2.5);
    EXPECT_EQ(other.value(QStringLiteral("d")), QVariant(2.5));
    EXPECT_EQ(saves, 1);
  }
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(decoded(bytesOf(path)).value(QStringLiteral("d")), QVariant(2.5));
}

// A store first asked for on a worker (a discovery, a clean-up) belongs to
// that worker, which runs no event loop: its changes still reach the file,
// from the main thread's loop, and so do those of a store gone by then.
TEST(UserDefaults, AStoreMadeOnAWorkerSavesFromTheMainLoop) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  std::unique_ptr<UserDefaults> kept;
  std::thread([&] {
    kept = std::make_unique<UserDefaults>(path);
    kept->setValue(QStringLiteral("kept"), 1);
    UserDefaults gone(folder.filePath(QStringLiteral("gone.defaults")));
    gone.setValue(QStringLiteral("gone"), 2);
  }).join();
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
    return decoded(bytesOf(path)) == QVariantMap{{QStringLiteral("kept"), 1}};
  }));
  EXPECT_EQ(decoded(bytesOf(folder.filePath(QStringLiteral("gone.defaults")))),
            (QVariantMap{{QStringLiteral("gone"), 2}}));

  kept->setValue(QStringLiteral("later"), 3);
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
    return decoded(bytesOf(path)) == QVariantMap{{QStringLiteral("kept"), 1}, {QStringLiteral("later"), 3}};
  }));
}

// A link put at the path is replaced by the saved file, and the file it
// points to keeps every byte; settings read through it are kept.
TEST(UserDefaults, ALinkAtThePathIsReplacedAndWhatItPointsToIsLeftAlone) {
  struct Case {
    const char* name;
    QByteArray target;
    bool linkedBeforeTheRead;
    QVariantMap expected;
  };
  const QByteArray theirs = encoded({{QStringLiteral("theirs"), QStringLiteral("kept")}});
  const QVariantMap all{{QStringLiteral("mine"), 1},
                        {QStringLiteral("later"), 2},
                        {QStringLiteral("theirs"), QStringLiteral("kept")}};
  const Case cases[] = {
      {"the user's notes, linked after the read",
       "my notes\r\nline two\n",
       false,
       {{QStringLiteral("mine"), 1}, {QStringLiteral("later"), 2}}},
      {"another settings file, linked after the read", theirs, false, all},
      {"another settings file, read through the link", theirs, true, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Vantry.defaults"));
    const QString target = folder.filePath(QStringLiteral("notes.txt"));
    writeBytes(target, c.target);
    if (c.linkedBeforeTheRead) makeLink(target, path);
    {
      UserDefaults defaults(path);
      defaults.setValue(QStringLiteral("mine"), 1);
      if (!c.linkedBeforeTheRead) makeLink(target, path);
      defaults.setValue(QStringLiteral("later"), 2);
      defaults.synchronize();
    }
    EXPECT_TRUE(S_ISREG(entryStatus(path).st_mode));
    EXPECT_EQ(bytesOf(target), c.target);
    const UserDefaults reread(path);
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
      EXPECT_EQ(reread.value(it.key()), it.value()) << it.key().toStdString();
    QStringList stored = reread.storedKeys();
    stored.sort();
    EXPECT_EQ(stored, c.expected.keys());
  }
}

// Whatever stands at the path and cannot be read as settings is moved
// aside (a link itself, not what it points to), with one line in the log,
// and the registered defaults answer; the next save writes a new file.
TEST(UserDefaults, AnUnusableFileIsSetAsideAndTheDefaultsAnswer) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    bool bytesKept;  // the entry set aside can be read and compared
  };
  const QByteArray oversized =
      encoded({{QStringLiteral("big"), QByteArray(int(UserDefaults::kMaximumFileSize), 'x')}});
  const QByteArray tooDeep = nestedSettings(UserDefaults::kMaximumNesting + 1, QMetaType::QVariantList);
  const QByteArray deepLists = nestedSettings(300000, QMetaType::QVariantList);
  const QByteArray deepMaps = nestedSettings(300000, QMetaType::QVariantMap);
  const Case cases[] = {
      {"a named pipe",
       [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
      {"a link to /dev/zero", [](const QString& path) { makeLink(QStringLiteral("/dev/zero"), path); },
       false},
      {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, false},
      {"settings larger than the bound", [&](const QString& path) { writeBytes(path, oversized); }, true},
      {"settings one level deeper than the bound", [&](const QString& path) { writeBytes(path, tooDeep); },
       true},
      {"300,000 nested lists", [&](const QString& path) { writeBytes(path, deepLists); }, true},
      {"300,000 nested maps", [&](const QString& path) { writeBytes(path, deepMaps); }, true},
      {"the user's notes", [](const QString& path) { writeBytes(path, "my notes\n"); }, true},
  };
  const auto check = [](const Case& c) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Vantry.defaults"));
    const QString aside = path + QStringLiteral(".unreadable");
    c.make(path);
    const struct stat made = entryStatus(path);
    const QByteArray bytes = c.bytesKept ? bytesOf(path) : QByteArray();
    const DefaultsLog log;

    const std::unique_ptr<UserDefaults> defaults = openWithin(path);
    ASSERT_TRUE(defaults);
    defaults->registerDefaults({{QStringLiteral("colour"), QStringLiteral("blue")}});
    EXPECT_EQ(defaults->value(QStringLiteral("colour")), QVariant(QStringLiteral("blue")));
    EXPECT_TRUE(defaults->storedKeys().isEmpty());
    EXPECT_EQ(log.messages().size(), 1) << log.messages().join(QLatin1Char('\n')).toStdString();
    const struct stat moved = entryStatus(aside);
    EXPECT_EQ(moved.st_ino, made.st_ino);
    EXPECT_EQ(moved.st_mode, made.st_mode);
    if (c.bytesKept) {
      EXPECT_EQ(bytesOf(aside), bytes);
    }
    // Saving through what stands at the path would write into a device.
    ASSERT_EQ(entryStatus(path).st_mode, mode_t(0));

    defaults->setValue(QStringLiteral("colour"), QStringLiteral("red"));
    defaults->synchronize();
    EXPECT_EQ(decoded(bytesOf(path)), (QVariantMap{{QStringLiteral("colour"), QStringLiteral("red")}}));
    EXPECT_EQ(entryStatus(aside).st_ino, made.st_ino);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// Data nested right to the bound still reads, and an entry set aside
// before is kept when another is.
TEST(UserDefaults, TheDeepestDataAllowedReadsAndEarlierFilesSetAsideStay) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  writeBytes(path, nestedSettings(UserDefaults::kMaximumNesting, QMetaType::QVariantList));
  {
    const UserDefaults defaults(path);
    QVariant value = defaults.value(QStringLiteral("deep"));
    int lists = 0;
    for (; value.typeId() == QMetaType::QVariantList && value.toList().size() == 1; ++lists)
      value = value.toList().front();
    EXPECT_EQ(lists, UserDefaults::kMaximumNesting - 1);
    EXPECT_EQ(value, QVariant(7));
  }

  writeBytes(path + QStringLiteral(".unreadable"), "first");
  writeBytes(path, "second");
  const UserDefaults defaults(path);
  EXPECT_TRUE(defaults.storedKeys().isEmpty());
  EXPECT_EQ(bytesOf(path + QStringLiteral(".unreadable")), QByteArray("first"));
  EXPECT_EQ(bytesOf(path + QStringLiteral(".unreadable-2")), QByteArray("second"));
}

// A save that fails leaves the file as it was and no temporary file, is
// logged once however often it is tried again, and keeps the values for the
// save that succeeds.
TEST(UserDefaults, AFailedSaveIsLoggedOnceAndKeepsTheValues) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  {
    UserDefaults defaults(path);
    defaults.setValue(QStringLiteral("kept"), QStringLiteral("old"));
  }
  const QByteArray old = bytesOf(path);
  const DefaultsLog log;
  UserDefaults defaults(path);
  {
    FileWriter::SystemCalls calls;
    calls.write = [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    const FileWriter::ScopedSystemCalls full(calls);
    defaults.setValue(QStringLiteral("new"), QStringLiteral("value"));
    defaults.synchronize();
    defaults.setValue(QStringLiteral("other"), 2);
    defaults.synchronize();
    EXPECT_EQ(log.messages().size(), 1) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(defaults.value(QStringLiteral("new")), QVariant(QStringLiteral("value")));
    EXPECT_EQ(bytesOf(path), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("test.defaults")});
  }
  defaults.synchronize();
  EXPECT_EQ(decoded(bytesOf(path)), (QVariantMap{{QStringLiteral("kept"), QStringLiteral("old")},
                                                 {QStringLiteral("new"), QStringLiteral("value")},
                                                 {QStringLiteral("other"), 2}}));
  EXPECT_EQ(log.messages().size(), 1);
}
