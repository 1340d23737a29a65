#include "tests/hidraw/mock_sensor_bed.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The sensor's report descriptor: the vendor's usage page, one application
// collection of 8 input and 8 output bytes, no report IDs.
const std::vector<std::uint8_t> kSensorDescriptor = {
    0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x08,        //   report count 8
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input (data, variable, absolute)
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output (data, variable, absolute)
    0xC0,              // end collection
};

// A boot keyboard's: the generic desktop page, usage 6.
const std::vector<std::uint8_t> kKeyboardDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
    0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// The major number of pseudo-terminals: a made-up node is one.
constexpr int kPtyMajor = 136;

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string Hex(unsigned value, int digits, bool upper = false) {
  char text[16];
  std::snprintf(text, sizeof text, upper ? "%0*X" : "%0*x", digits, value);
  return text;
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("mock sensor bed: " + what);
}

}  // namespace

// A thread that runs the GLib main context umockdev answers ioctls on.
class MockSensorBed::IoctlThread {
 public:
  IoctlThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~IoctlThread() {
    Run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Runs `work` on the thread (where a handler attached is then served) and
  // waits for it.
  void Run(std::function<void()> work) {
    struct Call {
      std::function<void()> work;
      std::promise<void> done;
    } call{std::move(work), {}};
    auto finished = call.done.get_future();
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          c->work();
          c->done.set_value();
          return G_SOURCE_REMOVE;
        },
        &call);
    finished.wait();
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

struct MockSensorBed::Served {
  Device* device = nullptr;
  std::string name;     // hidrawN
  std::string sysPath;  // /sys/devices/.../hidraw/hidrawN
  std::string hidPath, interfacePath;
  bool sensor = true;
  const std::vector<std::uint8_t>* descriptor = &kSensorDescriptor;
  int master = -1;  // the bed's end of the node (the bed closes it)
  int stop = -1;
  std::thread server;
  UMockdevIoctlBase* handler = nullptr;
  std::string terminal;  // /dev/pts/N behind the node
};

struct MockSensorBed::Device {
  MockUsbDevice spec;
  std::string usbPath;
  std::vector<std::unique_ptr<Served>> nodes;
  std::unique_ptr<sim::SensorModel> model;
  Clock::time_point start = Clock::now();
  std::vector<sensor::Report> received;
  bool silent = false;
  bool plugged = true;
};

bool MockSensorBed::Preloaded() {
  // umockdev's own test for this looks for more than the preload.
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, maps)) found = std::strstr(line, "/libumockdev-preload.so") != nullptr;
  std::fclose(maps);
  return found;
}

MockSensorBed::MockSensorBed() : bed_(umockdev_testbed_new()), ioctls_(std::make_unique<IoctlThread>()) {
  gchar* root = umockdev_testbed_get_root_dir(bed_);
  root_ = root;
  g_free(root);
}

MockSensorBed::~MockSensorBed() {
  for (auto& [number, device] : devices_) {
    for (auto& node : device->nodes) Stop(*node);
  }
  ioctls_.reset();
  for (auto& [number, device] : devices_) {
    for (auto& node : device->nodes) {
      if (node->handler) g_object_unref(node->handler);
      if (node->stop >= 0) close(node->stop);
    }
  }
  g_object_unref(bed_);
}

int MockSensorBed::Plug(const MockUsbDevice& spec) {
  const int number = nextDevice_++;
  auto device = std::make_unique<Device>();
  device->spec = spec;
  device->model = std::make_unique<sim::SensorModel>(spec.model, spec.offsets);
  const std::string port = "1-" + std::to_string(number);
  device->usbPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + port;
  const std::string product = Hex(spec.vendorId, 0) + "/" + Hex(spec.productId, 0) + "/" + Hex(spec.release, 0);

  std::string record = "P: " + device->usbPath.substr(4) +
                       "\n"
                       "E: SUBSYSTEM=usb\n"
                       "E: DEVTYPE=usb_device\n"
                       "E: PRODUCT=" +
                       product +
                       "\n"
                       "E: TYPE=0/0/0\n"
                       "E: BUSNUM=001\n"
                       "E: DEVNUM=" +
                       Hex(number, 3) + "\nA: idVendor=" + Hex(spec.vendorId, 4) +
                       "\nA: idProduct=" + Hex(spec.productId, 4) + "\nA: bcdDevice=" + Hex(spec.release, 4) +
                       "\nA: manufacturer=" + spec.manufacturer + "\nA: product=" + spec.product +
                       "\nA: serial=" + spec.serial + "\nA: busnum=1\nA: devnum=" + std::to_string(number) + "\n\n";
  for (std::size_t i = 0; i < spec.interfaces.size(); ++i) {
    auto node = std::make_unique<Served>();
    node->device = device.get();
    node->sensor = spec.interfaces[i] == MockUsbDevice::Interface::Sensor;
    node->descriptor = node->sensor ? &kSensorDescriptor : &kKeyboardDescriptor;
    node->interfacePath = device->usbPath + "/" + port + ":1." + std::to_string(i);
    node->hidPath = node->interfacePath + "/0003:" + Hex(spec.vendorId, 4, true) + ":" + Hex(spec.productId, 4, true) +
                    "." + Hex(nextHid_++, 4, true);
    node->name = "hidraw" + std::to_string(nextHidraw_++);
    node->sysPath = node->hidPath + "/hidraw/" + node->name;
    const std::string hidName = node->hidPath.substr(node->hidPath.rfind('/') + 1);
    record += "P: " + node->interfacePath.substr(4) +
              "\n"
              "E: SUBSYSTEM=usb\n"
              "E: DEVTYPE=usb_interface\n"
              "E: PRODUCT=" +
              product + "\nE: INTERFACE=" + (node->sensor ? "3/0/0" : "3/1/1") +
              "\nA: bInterfaceNumber=" + Hex(static_cast<unsigned>(i), 2) + "\nA: bInterfaceClass=03\n\n";
    record += "P: " + node->hidPath.substr(4) +
              "\n"
              "E: SUBSYSTEM=hid\n"
              "E: DRIVER=hid-generic\n"
              "E: HID_ID=0003:0000" +
              Hex(spec.vendorId, 4, true) + ":0000" + Hex(spec.productId, 4, true) +
              "\nE: HID_NAME=" + spec.manufacturer + " " + spec.product + "\nE: HID_PHYS=usb-0000:00:14.0-" +
              std::to_string(number) + "/input" + std::to_string(i) + "\nE: HID_UNIQ=" + spec.serial +
              "\nH: report_descriptor=" + HexBytes(*node->descriptor) + "\n\n";
    // A number for now: the node's real one is known once its terminal is.
    record += "P: " + node->sysPath.substr(4) + "\nN: " + node->name + "\nE: DEVNAME=/dev/" + node->name +
              "\nE: SUBSYSTEM=hidraw\nA: dev=241:" + std::to_string(nextHidraw_ - 1) + "\nL: device=../../../" +
              hidName + "\n\n";
    device->nodes.push_back(std::move(node));
  }
  // umockdev tells each device's "add" as it makes it, in the record's order.
  GError* error = nullptr;
  Check(umockdev_testbed_add_from_string(bed_, record.c_str(), &error), error ? error->message : "a bad record");

  for (auto& node : device->nodes) {
    // hidapi asks the device records for the open node by its device
    // number, and umockdev leaves fstat() alone: the records carry the
    // terminal's own number (the attribute, the properties, the link).
    char target[256] = {};
    const std::string link = root_ + "/dev/" + node->name;
    Check(readlink(link.c_str(), target, sizeof target - 1) > 0, "no terminal behind " + link);
    node->terminal = target;
    const std::string minor = node->terminal.substr(node->terminal.rfind('/') + 1);
    const std::string number = std::to_string(kPtyMajor) + ":" + minor;
    std::error_code ignored;
    fs::remove(root_ + "/sys/dev/char/241:" + node->name.substr(6), ignored);
    umockdev_testbed_set_attribute(bed_, node->sysPath.c_str(), "dev", number.c_str());
    umockdev_testbed_set_property(bed_, node->sysPath.c_str(), "MAJOR", std::to_string(kPtyMajor).c_str());
    umockdev_testbed_set_property(bed_, node->sysPath.c_str(), "MINOR", minor.c_str());
    fs::create_symlink("../.." + node->sysPath.substr(4), root_ + "/sys/dev/char/" + number);
    for (const std::string& map : {root_ + "/dev/.node/" + node->name, root_ + "/dev/.ptymap/_dev_pts_" + minor}) {
      if (fs::is_symlink(map, ignored)) {
        fs::remove(map, ignored);
        fs::create_symlink(number, map);
      }
    }

    // The terminal passes every byte as it is: a report is bytes, not text.
    node->master = umockdev_testbed_get_dev_fd(bed_, ("/dev/" + node->name).c_str());
    Check(node->master >= 0, "no terminal for " + node->name);
    termios raw{};
    tcgetattr(node->master, &raw);
    cfmakeraw(&raw);
    tcsetattr(node->master, TCSANOW, &raw);

    // hidapi takes a node for hidraw when it answers HIDIOCGRDESCSIZE.
    Served* served = node.get();
    ioctls_->Run([this, served] {
      served->handler = UMOCKDEV_IOCTL_BASE(g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, nullptr));
      g_signal_connect(served->handler, "handle-ioctl",
                       G_CALLBACK(+[](UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) -> gboolean {
                         const Served* n = static_cast<const Served*>(data);
                         const gulong request = umockdev_ioctl_client_get_request(client);
                         if (request == HIDIOCGRDESCSIZE) {
                           GError* e = nullptr;
                           UMockdevIoctlData* arg =
                               umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(int), &e);
                           if (!arg) {
                             g_clear_error(&e);
                             return FALSE;
                           }
                           const int size = static_cast<int>(n->descriptor->size());
                           std::memcpy(arg->data, &size, sizeof size);
                           umockdev_ioctl_client_complete(client, 0, 0);
                           return TRUE;
                         }
                         return FALSE;
                       }),
                       served);
      GError* e = nullptr;
      const bool attached = umockdev_testbed_attach_ioctl(bed_, ("/dev/" + served->name).c_str(), served->handler, &e);
      if (!attached) std::fprintf(stderr, "mock sensor bed: %s\n", e ? e->message : "no ioctl handler");
      g_clear_error(&e);
    });

    node->stop = eventfd(0, EFD_CLOEXEC);
    node->server = std::thread([this, served] { Serve(*served); });
  }

  std::lock_guard lock(mutex_);
  devices_.emplace(number, std::move(device));
  return number;
}

std::string MockSensorBed::Node(int device, std::size_t interface) const {
  return "/dev/" + devices_.at(device)->nodes.at(interface)->name;
}

std::string MockSensorBed::UsbPath(int device) const { return devices_.at(device)->usbPath; }

void MockSensorBed::Unplug(int number, bool announce) {
  Device& device = *devices_.at(number);
  if (!device.plugged) return;
  device.plugged = false;
  for (auto& node : device.nodes) Stop(*node);
  if (announce) {
    // Children first.
    for (auto it = device.nodes.rbegin(); it != device.nodes.rend(); ++it) {
      for (const std::string* path : {&(*it)->sysPath, &(*it)->hidPath, &(*it)->interfacePath}) {
        umockdev_testbed_uevent(bed_, path->c_str(), "remove");
      }
    }
    umockdev_testbed_uevent(bed_, device.usbPath.c_str(), "remove");
  }
  for (auto it = device.nodes.rbegin(); it != device.nodes.rend(); ++it) {
    const std::string dev = "/dev/" + (*it)->name;
    ioctls_->Run([this, &dev] { umockdev_testbed_detach_ioctl(bed_, dev.c_str(), nullptr); });
    for (const std::string* path : {&(*it)->sysPath, &(*it)->hidPath, &(*it)->interfacePath}) {
      umockdev_testbed_remove_device(bed_, path->c_str());
    }
  }
  umockdev_testbed_remove_device(bed_, device.usbPath.c_str());
}

void MockSensorBed::FailNodes(int number) {
  Device& device = *devices_.at(number);
  // A terminal that hangs up signals its session; a made-up node is none's.
  signal(SIGHUP, SIG_IGN);
  for (auto& node : device.nodes) {
    Stop(*node);
    // Our end of the terminal goes (the bed closes what is left there, an
    // open /dev/null): the node's opener sees the hang-up.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(nothing, node->master);
    close(nothing);
    // The terminal is free for the next device the bed makes.
    std::error_code ignored;
    fs::remove(root_ + "/dev/.ptymap/_dev_pts_" + node->terminal.substr(node->terminal.rfind('/') + 1), ignored);
  }
}

void MockSensorBed::Silence(int number) {
  std::lock_guard lock(mutex_);
  devices_.at(number)->silent = true;
}

void MockSensorBed::SetNodeMode(int number, mode_t mode) {
  for (const auto& node : devices_.at(number)->nodes) Check(chmod(node->terminal.c_str(), mode) == 0, "chmod");
}

void MockSensorBed::OpenToOthers() {
  std::error_code ignored;
  fs::permissions(root_,
                  fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const auto status = it->symlink_status(ignored);
    if (fs::is_symlink(status)) continue;
    fs::perms add = fs::perms::others_read | fs::perms::group_read;
    if (fs::is_directory(status)) add |= fs::perms::others_exec | fs::perms::group_exec;
    // The ioctl sockets: connecting needs write permission.
    if (fs::is_socket(status)) add |= fs::perms::others_write | fs::perms::group_write;
    fs::permissions(it->path(), add, fs::perm_options::add, ignored);
  }
}

std::vector<sensor::Report> MockSensorBed::Received(int device) const {
  std::lock_guard lock(mutex_);
  return devices_.at(device)->received;
}

sim::OffsetCodes MockSensorBed::Offsets(int device) const {
  std::lock_guard lock(mutex_);
  return devices_.at(device)->model->Offsets();
}

void MockSensorBed::Serve(Served& node) {
  std::vector<std::uint8_t> pending;
  for (;;) {
    pollfd fds[2] = {{node.master, POLLIN, 0}, {node.stop, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    std::uint8_t buffer[256];
    const ssize_t got = (fds[0].revents & POLLIN) != 0 ? read(node.master, buffer, sizeof buffer) : -1;
    if (got <= 0) {
      // Nobody has the node open (the terminal says EIO or hangs up). What
      // was written and not read goes with the last opener, as a hidraw
      // node's queue does.
      pending.clear();
      tcflush(node.master, TCIOFLUSH);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    pending.insert(pending.end(), buffer, buffer + got);
    // hidapi writes each output report whole: the report ID 0, 8 bytes.
    while (pending.size() >= sizeof(sensor::Report)) {
      sensor::Report command{};
      std::copy_n(pending.begin(), command.size(), command.begin());
      pending.erase(pending.begin(), pending.begin() + command.size());
      std::optional<sensor::Report> answer;
      bool idInFront = false;
      {
        std::lock_guard lock(mutex_);
        Device& device = *node.device;
        device.received.push_back(command);
        if (node.sensor && !device.silent) {
          const double seconds = std::chrono::duration<double>(Clock::now() - device.start).count();
          answer = device.model->Answer(command, seconds);
        }
        idInFront = device.spec.reportIdInFront;
      }
      if (!answer) continue;
      (*answer)[0] = 0;
      const std::uint8_t* from = idInFront ? answer->data() : answer->data() + 1;
      const std::size_t size = idInFront ? answer->size() : answer->size() - 1;
      if (write(node.master, from, size) != static_cast<ssize_t>(size)) return;
    }
  }
}

void MockSensorBed::Stop(Served& node) {
  if (!node.server.joinable()) return;
  const std::uint64_t one = 1;
  if (write(node.stop, &one, sizeof one) != sizeof one) return;
  node.server.join();
}

}  // namespace kestrova::testing
