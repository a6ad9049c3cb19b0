#pragma once
// What the project store needs from its item class: per item a name and
// saving and loading; per class the file operations on stored projects.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fyrnel {

class ProjectItem {
 public:
  virtual ~ProjectItem() = default;
  virtual const std::string& name() const = 0;
  virtual void setName(const std::string& name) = 0;
  // Returns false when the project file could not be written.
  virtual bool saveItem(const std::string& name, const std::filesystem::path& folder) = 0;
  virtual void loadItem(const std::string& name, const std::filesystem::path& folder) = 0;
};

// The class side: operations on stored projects by name.
class ProjectItemProtocol {
 public:
  virtual ~ProjectItemProtocol() = default;
  virtual std::shared_ptr<ProjectItem> makeItem() const = 0;
  virtual std::string coverName(const std::string& name) const = 0;
  // Display strings "photo" and "duration", or none without a summary.
  virtual std::optional<std::map<std::string, std::string>> infoName(const std::string& name,
                                                                    const std::filesystem::path& folder) const = 0;
  virtual void removeItem(const std::string& name, const std::filesystem::path& folder) const = 0;
  virtual void copyItem(const std::string& name, const std::string& newname,
                        const std::filesystem::path& folder) const = 0;
  virtual std::string fileExt() const = 0;
  virtual std::string fileExt2() const = 0;
};

}  // namespace fyrnel
