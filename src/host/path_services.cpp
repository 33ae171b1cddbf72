#include "path_services.h"

#include "app_paths.h"

namespace tamarel {

namespace {

std::vector<std::string> split_components(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string unsupported_base(long long code) {
    return "unsupported base directory " + std::to_string(code);
}

}  // namespace

std::optional<std::string> base_directory_path(long long code) {
    switch (code) {
        case static_cast<long long>(BaseDirectory::home):
            return app_paths().home_dir;
        case static_cast<long long>(BaseDirectory::app_config):
            return app_paths().config_dir;
        case static_cast<long long>(BaseDirectory::resource):
            return app_paths().resource_dir;
        default:
            return std::nullopt;
    }
}

Outcome resolve_against_base(const std::string& path, std::optional<long long> base) {
    // Without a base, a relative path would be taken from the folder the
    // program was started in: a file the page cannot know.
    if (!base) {
        if (path.empty() || path.front() != '/')
            return Outcome::failure("a path must be absolute when no base directory is given");
        return Outcome::success(path);
    }
    if (!path.empty() && path.front() == '/') return Outcome::success(path);
    auto dir = base_directory_path(*base);
    if (!dir) return Outcome::failure(unsupported_base(*base));
    return Outcome::success(path.empty() ? *dir : join_paths({*dir, path}));
}

Outcome resolve_path(const std::string& path, long long base) {
    auto dir = base_directory_path(base);
    if (!dir) return Outcome::failure(unsupported_base(base));
    if (path.empty()) return Outcome::success(*dir == "/" ? *dir : *dir + "/");
    if (base != static_cast<long long>(BaseDirectory::resource)) {
        if (path.front() == '/') return Outcome::success(path);
        return Outcome::success(join_paths({*dir, path}));
    }
    // Resource names such as "../public/x.jpg" must not climb out of the
    // resource directory: each step is renamed instead of followed.
    std::vector<std::string> parts{*dir};
    if (path.front() == '/') parts.emplace_back("_root_");
    for (auto& component : split_components(path)) {
        if (component == ".") continue;
        parts.push_back(component == ".." ? "_up_" : component);
    }
    return Outcome::success(join_paths(parts));
}

std::string join_paths(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        auto first = part.find_first_not_of('/');
        if (first == std::string::npos) {
            // A part made only of separators is the root when it comes first.
            if (joined.empty() && !part.empty()) joined = "/";
            continue;
        }
        auto last = part.find_last_not_of('/');
        std::string_view core(part.data() + first, last - first + 1);
        if (joined.empty()) {
            if (first > 0) joined = "/";
        } else if (joined.back() != '/') {
            joined += '/';
        }
        joined += core;
    }
    return joined;
}

Outcome extension_name(const std::string& path) {
    auto last = path.find_last_not_of('/');
    std::string name;
    if (last != std::string::npos) {
        auto start = path.rfind('/', last);
        start = start == std::string::npos ? 0 : start + 1;
        name = path.substr(start, last - start + 1);
    }
    auto dot = name.rfind('.');
    // A leading point names a hidden file, not an extension; "name." has none either.
    if (name == ".." || dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return Outcome::failure("Couldn't get the extension of the file");
    return Outcome::success(name.substr(dot + 1));
}

}  // namespace tamarel
