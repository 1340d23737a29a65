// Caps what an MQTT broker may send the station.
//
// libmosquitto allocates the whole length an incoming packet announces (up
// to 256 MB) and reads into it as the bytes come, and it has no setting that
// bounds packets coming from the broker. The station subscribes to nothing:
// all a broker ever sends it are the connection's acknowledgement, the
// acknowledgements of what it published and the answers to its keep-alive
// pings, each smaller than what it answers. So the guard lets the broker send
// no more than the station sent it, plus an allowance for the TLS handshake
// and the broker's first packets; a broker that sends more is cut off before
// the rest of its packet is read.
//
// A station that subscribes to a topic (an outdoor temperature) is sent what
// it did not ask for in bytes: each message on that topic. libmosquitto
// hands every whole message to the station, which gives the guard its size
// back (Refund): the broker may send as many such messages as it likes, each
// bounded, while a packet announced larger than the allowance still never
// completes and is cut. On a plain connection the guard also reads the
// length each packet announces in its fixed header and cuts a packet over
// the bound (SetPacketBound) before libmosquitto sees its header, so the
// announced length is never allocated. (Under TLS the headers are encrypted:
// there the allowance alone bounds what a packet can take in.)
//
// The guard sits between libmosquitto and the connection: once the TCP
// connection is up, it keeps the connection on a descriptor of its own and
// puts one end of a local socket pair in the place of libmosquitto's
// descriptor, then moves the bytes between the two. TLS, keep-alives and the
// protocol stay libmosquitto's; the guard only counts bytes, so it works for
// plain and TLS connections alike.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrova::publish {

class BrokerGuard {
 public:
  // What the broker may send beyond what it was sent. The certificates of a
  // TLS handshake take some kilobytes; an acknowledgement a few bytes.
  static constexpr std::ptrdiff_t kAllowance = 64 * 1024;

  BrokerGuard() = default;
  ~BrokerGuard() { Detach(); }
  BrokerGuard(const BrokerGuard&) = delete;
  BrokerGuard& operator=(const BrokerGuard&) = delete;

  // Takes over libmosquitto's connected socket `libraryFd` (non-blocking):
  // the connection moves to the guard, and `libraryFd` becomes the guard's
  // local pair. False when that cannot be done (no descriptors left); the
  // connection is then as it was.
  bool Attach(int libraryFd);

  // Cuts the connection at the fixed header of any packet from the broker
  // that announces more than `bytes` in all (0: no bound). Only for a plain
  // connection, whose packets the guard can read; set before Attach.
  void SetPacketBound(std::size_t bytes) { packetBound_ = bytes; }
  // Gives back `bytes` of what the broker sent, for a whole message the
  // station took (a message on its subscription), up to the allowance.
  void Refund(std::ptrdiff_t bytes);

  // Appends the guard's descriptors with the events it waits for now.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // Moves what can be moved without waiting, both ways. When the broker ends
  // the connection, libmosquitto is shown the end once it has everything the
  // broker sent; when libmosquitto closes its descriptor, what it wrote goes
  // to the broker and the connection is closed.
  void Pump();
  // True once the broker sent more than the allowance: the connection to the
  // broker is closed at once, with the excess unread.
  bool Exceeded() const { return exceeded_; }
  // Hands the broker what libmosquitto wrote and the broker has not had yet,
  // for at most until `until`, then closes everything.
  void Flush(std::chrono::steady_clock::time_point until);
  // Closes everything without waiting.
  void Detach();

 private:
  void ReadFromLibrary();
  void ReadFromBroker();
  void WriteToBroker();
  void WriteToLibrary();
  void CloseBroker();
  // Follows the packets in bytes from the broker; false at a packet over the bound.
  bool FollowPackets(const char* bytes, std::size_t size);

  int local_ = -1;   // the guard's end of the pair; libmosquitto has the other
  int broker_ = -1;  // the connection to the broker
  std::string toBroker_;
  std::string toLibrary_;
  std::ptrdiff_t credit_ = 0;  // bytes the broker may still send
  bool libraryClosed_ = false;
  bool brokerClosed_ = false;
  bool exceeded_ = false;

  // The packet framing on a plain connection (packetBound_ > 0).
  std::size_t packetBound_ = 0;
  int headerBytes_ = 0;        // bytes of the current fixed header read
  std::size_t announced_ = 0;  // its remaining length so far
  std::size_t bodyLeft_ = 0;   // bytes of the current packet's body still to come
};

}  // namespace kestrova::publish
