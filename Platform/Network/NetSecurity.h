#pragma once
// The network kit's security layer for one connection (libcrypto): an
// X25519 key agreement of two fresh key pairs, one per side, made for that
// connection alone; HKDF-SHA256 turns the shared secret into one key per
// direction; every message is then sealed with ChaCha20-Poly1305.
//
// A sealed message is its 64-bit counter (little-endian, in the clear) and
// the ciphertext with its 16-byte tag. Counters count per channel and
// direction, and the nonce is made of the channel, the direction and the
// counter, so no nonce repeats under one key. On opening, a message whose
// tag does not verify is refused, and so is one whose counter was seen
// before: on an ordered channel a counter must grow; on an unordered one it
// must be new within a window of the last 64.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace NetKit
{
class SecureSession
{
public:
    static const size_t kPublicKeySize = 32;
    static const size_t kOverhead = 8 + 16;

    // channelCount: the connection's channels (counters are kept per channel).
    explicit SecureSession(size_t channelCount);
    ~SecureSession();
    SecureSession(const SecureSession&) = delete;
    SecureSession& operator=(const SecureSession&) = delete;

    // Makes this side's key pair; false when libcrypto cannot.
    bool Begin();
    const uint8_t* GetPublicKey() const { return m_PublicKey; }
    // Agrees on the session keys with the other side's public key. The side
    // that opened the connection is the initiator; both sides must agree on
    // which one that is. False for a key that gives no secret.
    bool Complete(const uint8_t* otherPublicKey, bool initiator);
    bool IsEstablished() const { return m_Established; }

    bool Seal(uint8_t channel, const uint8_t* data, size_t length, std::vector<uint8_t>& out);
    // unordered: the channel may deliver out of order (the replay window is
    // used in place of a growing counter).
    bool Open(uint8_t channel, bool unordered, const uint8_t* data, size_t length, std::vector<uint8_t>& out);
    // Whether a sealed message is whole as the other side sealed it (its
    // tag verifies), without taking its counter: the transport checks each
    // datagram with this before it acknowledges it, and a resend of one
    // already taken must still pass. The plain bytes go to opened when one
    // is given.
    bool Verify(uint8_t channel, const uint8_t* data, size_t length, std::vector<uint8_t>* opened = nullptr);

private:
    struct Keys;
    bool Accept(uint8_t channel, bool unordered, uint64_t counter);
    void Remember(uint8_t channel, bool unordered, uint64_t counter);

    std::unique_ptr<Keys> m_Keys;
    uint8_t m_PublicKey[kPublicKeySize] = {};
    bool m_Established = false;
    bool m_Initiator = false;
    std::vector<uint64_t> m_SendCounters;
    std::vector<uint64_t> m_HighestReceived; // per channel: highest counter + 1, 0 before any
    std::vector<uint64_t> m_ReceivedWindow;  // per channel: bit i set = (highest - i) was seen
};
} // namespace NetKit
