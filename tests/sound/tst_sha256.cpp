// The content hash that names the data sets made from SOFA files: FIPS 180-4's own examples,
// whole and fed in pieces that straddle the 64-byte blocks.
#include "sha256.h"

#include <QtTest>

#include <string>

// Hashes each known message twice and compares both results with the same expected hex digest:
// once handed over in a single call, once in pieces of changing size. The rows of digest_data
// drive digest, and each run starts from fresh hash objects, so no state passes between rows or
// between the two ways of feeding.
class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void digest_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb924"
                                             "27ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223"
                                           "b00361a396177a9cb410ff61f20015ad");
        // 56 bytes: the length no longer fits the first block.
        QTest::newRow("two blocks")
                << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                << QByteArray("248d6a61d20638b8e5c026930c3e6039"
                              "a33ce45964ff2167f6ecedd419db06c1");
        // 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding and length need a block
        // of their own.
        QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                     << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67"
                                                   "f1809a48a497200e046d39ccc7112cd0");
    }
    void digest()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        const auto *bytes = reinterpret_cast<const unsigned char *>(message.constData());
        const auto size = std::size_t(message.size());
        base::Sha256 whole;
        whole.Add({ bytes, size });
        QCOMPARE(QByteArray::fromStdString(base::HexDigest(whole.Finish())), digest);

        base::Sha256 pieces;
        std::size_t done = 0;
        // Piece sizes run 1, 4, 13, 40, 121, 102 and so on, always from 1 to 131, so the loop
        // always advances. The fifth piece takes the total from 58 to 179, past two block ends in
        // one call. An empty message skips the loop, and Finish is called with nothing added.
        for (std::size_t piece = 1; done < size; piece = piece * 3 % 131 + 1) {
            const std::size_t n = std::min(piece, size - done);
            pieces.Add({ bytes + done, n });
            done += n;
        }
        QCOMPARE(QByteArray::fromStdString(base::HexDigest(pieces.Finish())), digest);
    }
};

QTEST_APPLESS_MAIN(TestSha256)
#include "tst_sha256.moc"
