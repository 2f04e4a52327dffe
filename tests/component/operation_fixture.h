#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host_process.h"
#include "support/card_connection.h"
#include "support/pcsc_test_bed.h"

namespace kolvane::test {

// The operations through kolvane-host, the private pcscd and the virtual card, with the
// scripted dialogs and their log.
class OperationTest : public PcscTestBed {
 public:
  static constexpr const char* kMasterKey = "00112233445566778899AABBCCDDEEFF";
  static constexpr const char* kGenTac = "1:PCode;2:OutAcno;3:100000;";
  static constexpr const char* kConfirm = "Amount:TAC3:N;Bank:OutBankID:S;";

 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the host with these dialog steps; `oneReader` lists only reader 0.
  void StartHost(const nlohmann::json& steps, bool oneReader = true);
  // Calls a member on the host's object and returns the reply.
  nlohmann::json Call(const std::string& member,
                      const nlohmann::json& args = nlohmann::json::array());
  void Send(const std::string& member, const nlohmann::json& args);
  // Another object of the same host, and calls on a given object.
  int64_t CreateObject();
  nlohmann::json CallOn(int64_t target, const std::string& member, const nlohmann::json& args);
  void Release(int64_t target);
  nlohmann::json Receive();
  // Takes the card out and puts it back until the pending call answers: the operation may
  // start watching only after a first quick swap.
  nlohmann::json ReinsertUntilAnswered();
  nlohmann::json GenerateTac(bool checkCard = true, const std::string& genTac = kGenTac,
                             const std::string& confirm = kConfirm);
  nlohmann::json Transact(const std::string& key, bool checkCard = false);

  std::vector<nlohmann::json> DialogLog() const;
  // The card's commands in hex, without spaces.
  std::vector<std::string> CardCommands() const;
  // Decrypts a result under the session key.
  std::vector<uint8_t> Decrypt(const std::string& hex, bool cbc) const;

  std::string wrappedKey;
  std::vector<uint8_t> sessionKey;
  std::string folder;
  std::unique_ptr<HostProcess> host;
  int64_t object = 0;
};

inline constexpr int32_t Code(uint32_t c) { return static_cast<int32_t>(c); }

}  // namespace kolvane::test
