#include "persistence/item_file.h"

#include "persistence/atomic_file_writer.h"
#include "persistence/file_operations.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

namespace {

bool WriteItemFile(const std::string& path, const std::string& contents) {
  AtomicFileWriter file;
  return file.Open(path) && file.Write(contents) && file.Commit();
}

template <typename Copies, typename WriteSection>
bool Export(const std::string& path, const Copies& copies, WriteSection write_section) {
  std::string contents;
  WriteHeader(contents);
  write_section(contents, copies);
  return WriteItemFile(path, contents);
}

}  // namespace

bool ExportSites(ItemCollections& collections, const std::vector<const Site*>& sites, const std::string& path) {
  return Export(path, collections.CopySites(sites), WriteSitesSection);
}

bool ExportOutputFiles(ItemCollections& collections, const std::vector<const OutputFile*>& files, const std::string& path) {
  return Export(path, collections.CopyOutputFiles(files), WriteOutputFilesSection);
}

bool ExportTemplates(ItemCollections& collections, const std::vector<const DocumentTemplate*>& templates,
                     const std::string& path) {
  return Export(path, collections.CopyTemplates(templates), WriteTemplatesSection);
}

bool ImportItems(ItemCollections& collections, const std::string& path) {
  std::string contents;
  const bool opened = ReadFileContents(path, contents);
  if (opened) ReadItems(contents, collections);
  collections.ResolveStyles();
  collections.SortSites();
  return opened;
}
