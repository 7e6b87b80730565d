// The menu bar as GTK renders it: titles, items and shortcut labels (runs under Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "backends/gtk/window_menu_bar.h"

namespace playnook::backend::gtk {
namespace {

std::string label_of(GtkWidget* item) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "---";
  const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  std::string label = text ? text : "";
  // Mnemonic markers are not part of what the user reads.
  std::string shown;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_' && i + 1 < label.size() && label[i + 1] != '_') continue;
    if (label[i] == '_') ++i;
    shown += label[i];
  }
  return shown;
}

std::vector<GtkWidget*> children(GtkWidget* container) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* node = list; node; node = node->next) out.push_back(GTK_WIDGET(node->data));
  g_list_free(list);
  return out;
}

TEST(MenuBar, TitlesAndItemsInOrder) {
  auto menu = default_menu(AboutMetadata{"Playnook Arcade", "0.5.0", "", ""});
  ASSERT_TRUE(menu);
  GtkWidget* bar = g_object_ref_sink(build_menu_bar(*menu, MenuActions{}));
  std::vector<std::pair<std::string, std::vector<std::string>>> shown;
  for (GtkWidget* title : children(bar)) {
    std::vector<std::string> items;
    GtkWidget* dropdown = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    if (dropdown)
      for (GtkWidget* item : children(dropdown)) items.push_back(label_of(item));
    shown.emplace_back(label_of(title), items);
  }
  // Services, Hide and Hide Others have no meaning on Linux; the Help menu would be empty there.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Playnook Arcade", {"About Playnook Arcade", "---", "Quit Playnook Arcade"}},
      {"File", {"Close Window"}},
      {"Edit", {"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All"}},
      {"View", {"Reload", "Back", "---", "Toggle Full Screen"}},
      {"Window", {"Minimize", "Zoom", "---", "Close Window"}},
  };
  EXPECT_EQ(shown, expected);
  g_object_unref(bar);
}

}  // namespace
}  // namespace playnook::backend::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
