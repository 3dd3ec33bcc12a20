document.getElementById("root").textContent = "ready";
//# sourceMappingURL=index-Cd34.js.map
