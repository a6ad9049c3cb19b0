#pragma once
// How many cores this process may run on: those of its CPU affinity mask
// (taskset, a cgroup's cpuset), not all the machine has. At least 1.
namespace fyrnel {

int usableCores();

}  // namespace fyrnel
